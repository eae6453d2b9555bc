func calc() -> NSNumber {
    return 17;
}
func count() -> NSNumber {
    return 1;
}
func main() -> String {
    return "";
}
