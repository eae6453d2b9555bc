console.log("counter");
func base() -> NSNumber {
    return 10;
}
var total = base() + 1;
func describe() -> String {
    return "total " + total;
}
console.log("main", total);
console.log(describe());
