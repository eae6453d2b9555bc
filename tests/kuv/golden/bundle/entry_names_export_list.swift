func y1() -> NSNumber {
    return 1;
}
func y() -> NSNumber {
    return y1() + 1;
}
