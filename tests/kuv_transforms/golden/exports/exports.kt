import a as A;
val c = 1;
fun g(): Number {
    return c;
}
