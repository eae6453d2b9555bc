var counter: Number = 0;
fun bump(): Unit {
    counter = counter + 1;
}
val default = counter;
val runBlock1 = run {
    counter = 5;
}
fun main(): String {
    bump();
    return show(default) + "/" + show(counter);
}
fun show(n: Number): String {
    return "" + n;
}
