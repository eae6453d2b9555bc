fun y1(): Number {
    return 1;
}
fun y(): Number {
    return y1() + 1;
}
