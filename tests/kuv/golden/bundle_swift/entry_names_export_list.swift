func x1() -> NSNumber {
    return 1;
}
func x() -> NSNumber {
    return x1() + 1;
}
