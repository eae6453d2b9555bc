func helper1() -> NSNumber {
    return 1;
}
func api() -> NSNumber {
    return helper1();
}
func helper() -> NSNumber {
    return api() + 1;
}
