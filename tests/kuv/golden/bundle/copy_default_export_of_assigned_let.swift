var counter: NSNumber = 0;
func bump() -> Void {
    counter = counter + 1;
}
var `default` = counter;
counter = 5;
func main() -> String {
    bump();
    return show(`default`) + "/" + show(counter);
}
func show(_ n: NSNumber) -> String {
    return "" + n;
}
