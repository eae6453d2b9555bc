func a() {
    console.log("a");
}
var b = 2;
var mod = KUVJSONObject([
    "a": a,
    "b": b
]);
func f(_ ns: Any) {
    console.log(ns);
}
f(mod);
