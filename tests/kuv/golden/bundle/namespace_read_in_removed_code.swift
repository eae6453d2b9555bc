func build() -> String {
    return "b";
}
func other() -> Any {
    return "c";
}
