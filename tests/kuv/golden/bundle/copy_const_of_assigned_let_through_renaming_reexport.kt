var counter: Number = 0;
fun bump(): Unit {
    counter = counter + 1;
}
fun main(): String {
    val s: Number = counter;
    bump();
    return show(s) + "/" + show(counter);
}
fun show(n: Number): String {
    return "" + n;
}
