func limit(_ n: NSNumber) -> NSNumber {
    return twice + n;
}
var twice: NSNumber = 5;
var greet: NSNumber = limit(19);
func main() -> String {
    return "" + greet + limit(1);
}
