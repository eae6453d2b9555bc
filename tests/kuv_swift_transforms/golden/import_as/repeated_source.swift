import m;
import ./m;
typealias f = e;
var v: f = g(a);
