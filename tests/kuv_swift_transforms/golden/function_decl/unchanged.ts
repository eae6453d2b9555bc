const f = g;
let a = 1, h = () => {};
const { p } = obj;
const e = (x: number) => x * 2;
export const exported = () => {};
let noInit: () => void;
