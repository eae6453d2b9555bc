var c = 1;
var a = c;
var b = c;
log(a, b);
