const a = new Set<string>();
let s: Set<number> = a;
const b = Set<string>(xs);
let q: ns.Set<string> = c;
const d = new Set();
class Set {}
f<Set<number>>(a);
