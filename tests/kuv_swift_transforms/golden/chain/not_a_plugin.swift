import geometry;
typealias P = Point;
typealias Options = {
    var size: NSNumber;
};
class Foo {
    func run() -> Void {
        if (ok) {
            go();
        }
    }
}
{ Foo };
func bar(_ o: Options) -> Void {
    var p = KUVJSONObject([
        "o": o
    ]);
}
