var a = 1, b;
let [c, d] = e;
const { f } = g;
let h
