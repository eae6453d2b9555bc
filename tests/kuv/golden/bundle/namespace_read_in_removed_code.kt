fun build(): String {
    return "b";
}
fun other(): Any {
    return "c";
}
