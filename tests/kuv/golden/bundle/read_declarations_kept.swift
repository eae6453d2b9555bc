var counter = 0;
func bump() -> Void {
    counter += 1;
}
bump();
func read() -> NSNumber {
    return counter;
}
