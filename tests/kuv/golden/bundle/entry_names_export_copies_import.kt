val PREFIX: String = "p";
val greeting1: String = "parts";
fun g(): String {
    return greeting1;
}
val greeting: String = PREFIX;
fun main(): String {
    return greeting + "/" + g();
}
