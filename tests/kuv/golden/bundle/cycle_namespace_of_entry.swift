func render(_ n: NSNumber) -> NSNumber {
    return n;
}
func main() -> String {
    return "" + render(1);
}
var k: NSNumber = 2;
