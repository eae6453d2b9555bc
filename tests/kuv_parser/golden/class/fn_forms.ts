function* g(a: number) { yield a }
async function h(): Promise<void> {}
const f = function named() { return { a: 1 } };
