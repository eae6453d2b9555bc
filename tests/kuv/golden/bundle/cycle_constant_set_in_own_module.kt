val greeting: String = "hi";
fun wrap(): String {
    return greeting + "!";
}
val first: String = wrap();
fun main(): String {
    return first;
}
