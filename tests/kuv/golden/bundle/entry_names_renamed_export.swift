func g() -> String {
    return "f";
}
func k() -> String {
    return "h";
}
func main() -> String {
    return k();
}
