const a = /ab+c/gi;
const b = /\d+\.\w*/;
const c = new RegExp("a", "g");
const d: RegExp = a;
f(/x/m, "RegExp");
