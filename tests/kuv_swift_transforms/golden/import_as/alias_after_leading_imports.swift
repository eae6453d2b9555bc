import m;
import geometry;
typealias b = a;
typealias P = Point;
var x: P = make();
