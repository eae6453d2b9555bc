var counter: NSNumber = 0;
func bump() -> Void {
    counter = counter + 1;
}
func main() -> String {
    var s: NSNumber = counter;
    bump();
    return show(s) + "/" + show(counter);
}
func show(_ n: NSNumber) -> String {
    return "" + n;
}
