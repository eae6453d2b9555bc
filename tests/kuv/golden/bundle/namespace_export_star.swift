var passed = 2;
func twice() -> NSNumber {
    return passed * 2;
}
var own = 1;
var mod = KUVJSONObject([
    "own": own,
    "passed": passed,
    "twice": twice
]);
log(mod);
