fun greet(): String {
    return "hi";
}
