func total(_ price: NSNumber, _ count: NSNumber) -> NSNumber {
    var sum = price * count;
    return sum;
}
