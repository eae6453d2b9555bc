@available(iOS 13.0.0, *)
func load() async -> Promise<String> {
    return "";
}
@MainActor
@available(iOS 13.0.0, *)
func withDecorator() async -> Promise<Void> {}
func plain() -> Void {}
class Store {
    @available(iOS 13.0.0, *)
    func fetch() async -> Promise<NSNumber> {
        return 1;
    }
    func get size() -> NSNumber {
        return 0;
    }
}
var arrow = () async=>{
    await x;
}
;
var expr = func() async -> Promise<Void> {
    var inner = func() async -> Promise<Void> {};
}
;
var o = KUVJSONObject([
    m () async -> Promise<Void> {}
]);
