func hello() -> String {
    return "hi";
}
func twice() -> String {
    return hello() + hello();
}
func main() -> String {
    return twice();
}
