class A {
    var b: Bool = false;
    var n: NSNumber!;
    var o: String?;
}
class B {
    var b: Bool;
}
@throws
class C {
}
