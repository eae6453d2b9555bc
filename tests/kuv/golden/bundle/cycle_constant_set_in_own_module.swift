var greeting: String = "hi";
func wrap() -> String {
    return greeting + "!";
}
var first: String = wrap();
func main() -> String {
    return first;
}
