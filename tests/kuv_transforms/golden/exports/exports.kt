import a as A;
val c = 1;
import m.*;
fun g(): Number {
    return c;
}
