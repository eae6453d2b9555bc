func flip(_ x: NSNumber) -> NSNumber {
    do {
        return ~x;
    }
     catch let e1 {
        return 0;
    }
}
var seen = KUVSet();
var when = Date.init();
console.log(flip(1), seen, when);
