var hits: NSNumber = 0;
func count() -> NSNumber {
    hits = hits + 1;
    return hits;
}
protocol Shape {
    var size: NSNumber;
}
var a: NSNumber = count();
console.log(a);
