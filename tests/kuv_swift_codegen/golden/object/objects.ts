const a = {};
const b = { a: 1 };
const c = { a: 1, b: "x" };
const d = { "s": 1, 2: 3, [k]: 4 };
const e = { ...o, a: 1 };
const f = { a, };
