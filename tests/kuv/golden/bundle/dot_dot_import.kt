fun hello(): String {
    return "hi";
}
fun main(): String {
    return hello();
}
