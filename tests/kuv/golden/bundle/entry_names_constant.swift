func v1() -> NSNumber {
    return 1;
}
var v: NSNumber = v1() + 1;
