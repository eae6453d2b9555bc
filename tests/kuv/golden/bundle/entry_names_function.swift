func f1() -> NSNumber {
    return 1;
}
func f() -> NSNumber {
    return f1() + 1;
}
