var hits: NSNumber = 0;
func count() -> NSNumber {
    hits = hits + 1;
    return hits;
}
var a: NSNumber = count();
protocol Shape {
    var size: NSNumber;
}
var b: NSNumber = count();
console.log(a, b);
