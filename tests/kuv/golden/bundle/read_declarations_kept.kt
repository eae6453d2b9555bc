var counter = 0;
fun bump(): Unit {
    counter += 1;
}
val runBlock1 = run {
    bump();
}
fun read(): Number {
    return counter;
}
