protocol Api {
    var other: NSNumber;
}
var defaultApi: [NSNumber] = [
    2
];
func otherMake() -> NSNumber {
    var a: Api = KUVJSONObject([
        "other": 1
    ]);
    return a.other + defaultApi[0];
}
protocol Api1 {
    func run() -> Void;
}
var defaultApi1: [String] = [
    "api"
];
class Base {
    func base() -> NSNumber {
        return 1;
    }
}
class Impl : Api1 {
    func run() -> Void {}
}
class Derived : Base, Api1 {
    func run() -> Void {}
}
protocol Sub extends Api1 {
    func more() -> Void;
}
func make(_ a: Api1) -> Api1 {
    var x: Api1 = a;
    return x;
}
func list() -> Array<Api1> {
    return [];
}
func isApi(_ x: Any) -> x is Api1 {
    return true;
}
func pick(_ f: Api1["run"]) -> Void {}
func same(_ v: typeof defaultApi1) -> Void {}
func id<T>(_ v: T) -> T {
    return v;
}
func call(_ a: Api1) -> Api1 {
    return id<Api1>(a);
}
func conv(_ a: Any) -> Api1 {
    return a as! Api1;
}
func gen<T : Api1>(_ v: T) -> T {
    return v;
}
protocol Dict {
    [_ k: String]: Api1;
}
class Holder {
    var api: Api1? = nil;
}
func n() -> NSNumber {
    return otherMake();
}
