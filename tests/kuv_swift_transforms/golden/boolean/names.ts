let flag: Boolean = Boolean(x);
let n: number = 1;
let b: boolean = true;
const s = "Boolean";
obj.Boolean = { Boolean: 1 };
function f(v: Array<Boolean>): Boolean { return v[0]; }
