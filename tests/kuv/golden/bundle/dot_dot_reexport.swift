func greet() -> String {
    return "hi";
}
