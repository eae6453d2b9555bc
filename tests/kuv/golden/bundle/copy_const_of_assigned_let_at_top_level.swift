var counter: NSNumber = 0;
func bump() -> Void {
    counter = counter + 1;
}
var start: NSNumber = counter;
func main() -> String {
    bump();
    return show(start) + "/" + show(counter);
}
func show(_ n: NSNumber) -> String {
    return "" + n;
}
