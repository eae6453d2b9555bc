var counter: Number = 0;
fun bump(): Unit {
    counter = counter + 1;
}
val start: Number = counter;
fun main(): String {
    bump();
    return show(start) + "/" + show(counter);
}
fun show(n: Number): String {
    return "" + n;
}
