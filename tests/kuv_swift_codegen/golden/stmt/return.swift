func f() -> NSNumber {
    return 1;
}
func g() -> Void {
    return;
}
func h() -> NSNumber {
    return (// why
    a);
}
