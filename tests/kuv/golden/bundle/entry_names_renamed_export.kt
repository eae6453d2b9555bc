fun g(): String {
    return "f";
}
fun k(): String {
    return "h";
}
fun main(): String {
    return k();
}
