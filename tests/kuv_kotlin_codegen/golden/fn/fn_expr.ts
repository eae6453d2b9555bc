const f = function (a: number, b?: string): void {};
const g = async function named(): Promise<void> {};
const h = function* gen() {};
const k = function <T>(x: T): T { return x; };
const e = function () {};
