class A {
    var a: NSNumber;
    var b: String? = "x";
    static var c = 1;
    var d = (1, 2);
    @Prop
    var e: NSNumber;
    public var f: Bool = true;
}
