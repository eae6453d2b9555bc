fun helper1(): Number {
    return 1;
}
fun api(): Number {
    return helper1();
}
fun helper(): Number {
    return api() + 1;
}
