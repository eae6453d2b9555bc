fun x1(): Number {
    return 1;
}
fun x(): Number {
    return x1() + 1;
}
