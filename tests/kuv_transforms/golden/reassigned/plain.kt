fun f(a: Number, b: Number): Number {
    var b = b;
    var a = a;
    b = a + 1;
    a = 2;
    return a + b;
}
fun untouched(a: Number): Number {
    return a;
}
fun noParams() {
    var x = 1;
    x = 2;
}
