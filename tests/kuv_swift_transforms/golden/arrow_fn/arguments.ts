arr.forEach(function (x: number) { log(x); });
setTimeout(function tick() { run(); }, 100);
call(async function (a: string, b: number): Promise<void> { await a; });
new Worker(function () { work(); });
call((function () {}));
const f = function () {};
outer(function () { inner(function (y: number): number { return y; }); });
