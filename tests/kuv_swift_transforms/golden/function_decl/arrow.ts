let f = async (x: string) => { await g(x); };
const id = <T>(x: T): T => { return x; };
const typed: (n: number) => void = (n: number) => { use(n); };
