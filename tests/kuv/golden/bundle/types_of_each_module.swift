protocol Props {
    var a: NSNumber;
}
typealias Shape = {
    var w: NSNumber;
};
class Foo {
    var a: NSNumber = 1;
}
func mk() -> Foo {
    var p: Props = KUVJSONObject([
        "a": 1
    ]);
    var f: Foo = Foo();
    f.a = p.a;
    return f;
}
protocol Point {
    var x: NSNumber;
}
var origin = 0;
protocol Props1 {
    var c: Bool;
}
class Foo1 {
    var b: String = "x";
}
var p: Props1 = KUVJSONObject([
    "c": true
]);
var g: Foo1 = Foo1();
var m: Foo = mk();
var s: Shape = KUVJSONObject([
    "w": 1
]);
var q: Point = KUVJSONObject([
    "x": origin
]);
console.log(p, g, m, s, q);
