fun f1(): Number {
    return 1;
}
fun f(): Number {
    return f1() + 1;
}
