fun isS(x: Any): x is String {
    return true;
}
fun as1(x: Any): asserts x is String {}
fun as2(x: Any): asserts x {}
fun th(): this is Foo {
    return true;
}
