var a: NSNumber = 1;
func f() -> Void {}
class A {
    var x: Bool = false;
    var y: String!;
    var z: NSNumber?;
}
class B {
    var x: Bool;
}
