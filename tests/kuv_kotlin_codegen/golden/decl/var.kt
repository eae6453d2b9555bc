val a = b;
var c;
var d = e;
var f;
var g = h;
