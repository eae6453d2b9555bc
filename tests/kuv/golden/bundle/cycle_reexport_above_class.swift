class Entry {
    var v: NSNumber = 1;
    func scale() -> NSNumber {
        return -1;
    }
}
func limit(_ n: NSNumber) -> NSNumber {
    return twice + n;
}
var twice: NSNumber = Entry(18).scale();
var greet: NSNumber = limit(19);
func main() -> String {
    return "" + greet + limit(1);
}
