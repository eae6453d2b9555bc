fun compound(a: Number) {
    var a = a;
    a += 1;
}
fun increment(a: Number) {
    var a = a;
    a++;
}
fun decrement(a: Number) {
    var a = a;
    --a;
}
fun nested(a: Number, y: Number) {
    var y = y;
    var a = a;
    y = a = 1;
}
fun inCall(a: Number) {
    var a = a;
    g(a = 3);
}
fun destructured(a: Number, b: Number) {
    var a = a;
    var b = b;
    [a, b] = mutableListOf(
        b,
        a
    );
}
fun member(a: Box) {
    a.value = 1;
    a.count++;
}
