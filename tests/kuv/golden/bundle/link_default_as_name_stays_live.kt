var counter: Number = 0;
fun bump(): Unit {
    counter = counter + 1;
}
fun main(): String {
    bump();
    return show(counter);
}
fun show(n: Number): String {
    return "" + n;
}
