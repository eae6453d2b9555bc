const a = b;
let c;
let d = e, f;
var g = h;
