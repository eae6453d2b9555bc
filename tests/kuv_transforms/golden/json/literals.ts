const o = { a: 1, b: { c: 2 } as Inner } as Outer;
const g = { a: 1 } as Box<T>;
const q = { a: 1 } as ns.Box;
const x = y as Options;
const s = { ...({ d: 1 } as D) };
