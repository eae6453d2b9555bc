fun hello(): String {
    return "hi";
}
fun twice(): String {
    return hello() + hello();
}
fun main(): String {
    return twice();
}
