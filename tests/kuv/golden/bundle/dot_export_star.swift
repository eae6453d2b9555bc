func hello() -> String {
    return "hi";
}
func main() -> String {
    return hello();
}
