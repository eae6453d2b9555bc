var `$x` = 1;
var `object` = 1;
var a = 1;
fun(x = 1)x;
fun(a, b)a;
fun()1;
