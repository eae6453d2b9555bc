func hello() -> String {
    return "hi";
}
