typealias b = a;
typealias c = c;
var x = 1;
import m;
import n;
