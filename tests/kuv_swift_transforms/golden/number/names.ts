let n: Number = Number(x);
let k: number = Number.MAX_VALUE;
obj.Number = { Number: 1 };
const s = "Number";
function f(xs: Map<string, Number>): void {}
