var b = 1;
var a = b;
log(a);
