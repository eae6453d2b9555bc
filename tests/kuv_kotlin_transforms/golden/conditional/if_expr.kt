val a = if (x) 1;
else 2;
;
f(if (x) y else z, 1);
val nested = if (a) (if (b) 1 else 2) else if (c) 3 else 4;
val inTest = if ((if (a) b else c)) 1;
else 2;
;
typealias T = A extends B ? C : D;
var typed: A extends B ? C : D = if (x) y;
else z;
;
open class K {
    open fun m(): Number {
        return if (x) 1;
        else 2;
        ;
    }
}
