protocol T {
    var k: NSNumber;
}
typealias U = String;
var v = 1;
var mod = KUVJSONObject([
    "v": v
]);
var w = 2;
var mod1 = KUVJSONObject([
    "v": w
]);
var t: T = KUVJSONObject([
    "k": mod.v
]);
console.log(mod, mod1, t);
