fun render(n: Number): Number {
    return n;
}
fun main(): String {
    return "" + render(1);
}
val k: Number = 2;
