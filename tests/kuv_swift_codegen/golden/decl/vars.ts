let a = 1, b;
const c: string = "x";
var d: number;
