function f(a: string, b?: number, ...rest: number[]): void {}
const [x, , z] = arr;
const { a, b = 1, c: d, "s": e, ...r } = o;
const {} = o;
function g([a, b]: number[], { c }: Foo, d: number = 1): void {}
