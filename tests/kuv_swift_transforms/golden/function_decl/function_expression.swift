func add(_ a: NSNumber, _ b: NSNumber) -> NSNumber {
    return a + b;
}
func named(_ x: String) -> Void {
    log(x);
}
func* v() -> Generator<NSNumber> {
    yield 1;
}
