fun calc(): Number {
    return 17;
}
fun count(): Number {
    return 1;
}
fun main(): String {
    return "";
}
