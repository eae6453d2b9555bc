fun v1(): Number {
    return 1;
}
val v: Number = v1() + 1;
