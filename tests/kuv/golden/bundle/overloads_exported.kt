fun f(a: String): String;
fun f(a: Number): Number;
fun f(a: Any): Any {
    return a;
}
fun d(a: String): Unit;
fun d(a: Any): Unit {
    console.log(a);
}
fun default(a: Number): Unit;
fun default(a: Any): Unit {
    console.log(a);
}
val runBlock1 = run {
    console.log(f(1), f("x"));
    d("y");
    default(2);
}
