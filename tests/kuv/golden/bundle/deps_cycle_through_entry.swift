var m = 1;
var a = m;
log(a);
