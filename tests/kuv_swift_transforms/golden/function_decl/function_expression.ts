const add = function (a: number, b: number): number { return a + b; };
const named = function inner(x: string): void { log(x); };
var v = function* gen(): Generator<number> { yield 1; };
