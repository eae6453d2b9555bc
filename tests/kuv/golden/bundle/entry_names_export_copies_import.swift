var PREFIX: String = "p";
var greeting1: String = "parts";
func g() -> String {
    return greeting1;
}
var greeting: String = PREFIX;
func main() -> String {
    return greeting + "/" + g();
}
