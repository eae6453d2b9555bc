fun f(a: String): Unit;
fun f(a: Any): Unit {
    console.log(a);
}
val runBlock1 = run {
    f(1);
    console.log(1);
}
