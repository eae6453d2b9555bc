@available(iOS 13.0.0, *)
func load() async -> NSNumber {
    return 1;
}
var v = await load();
var mod = await (func() async {
    return KUVJSONObject([
        "v": v
    ]);
}
)();
console.log(mod);
