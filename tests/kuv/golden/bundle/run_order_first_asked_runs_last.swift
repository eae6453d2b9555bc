var hits: NSNumber = 0;
func count() -> NSNumber {
    hits = hits + 1;
    return hits;
}
var b: NSNumber = count();
var a: NSNumber = count();
console.log(a, b);
