var counter: Number = 0;
fun bump(): Unit {
    counter = counter + 1;
}
fun main(): String {
    val before: Number = counter;
    bump();
    return show(before) + "/" + show(counter);
}
fun show(n: Number): String {
    return "" + n;
}
