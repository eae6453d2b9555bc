fun hello(): String {
    return "hi";
}
