protocol Api1 {
    var other: NSNumber;
}
var defaultApi1: [NSNumber] = [
    2
];
func otherMake() -> NSNumber {
    var a: Api1 = KUVJSONObject([
        "other": 1
    ]);
    return a.other + defaultApi1[0];
}
protocol Api {
    func run() -> Void;
}
var defaultApi: [String] = [
    "api"
];
class Base {
    func base() -> NSNumber {
        return 1;
    }
}
class Impl : Api {
    func run() -> Void {}
}
class Derived : Base, Api {
    func run() -> Void {}
}
protocol Sub extends Api {
    func more() -> Void;
}
func make(_ a: Api) -> Api {
    var x: Api = a;
    return x;
}
func list() -> Array<Api> {
    return [];
}
func isApi(_ x: Any) -> x is Api {
    return true;
}
func pick(_ f: Api["run"]) -> Void {}
func same(_ v: typeof defaultApi) -> Void {}
func id<T>(_ v: T) -> T {
    return v;
}
func call(_ a: Api) -> Api {
    return id<Api>(a);
}
func conv(_ a: Any) -> Api {
    return a as! Api;
}
func gen<T : Api>(_ v: T) -> T {
    return v;
}
protocol Dict {
    [_ k: String]: Api;
}
class Holder {
    var api: Api? = nil;
}
func n() -> NSNumber {
    return otherMake();
}
