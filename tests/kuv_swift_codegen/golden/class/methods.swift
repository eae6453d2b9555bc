class A {
    func m() -> Void {}
    public static func s(_ a: NSNumber) async -> NSNumber {
        return a;
    }
    func t() async throws -> Void {}
    func get x() -> NSNumber {
        return 1;
    }
    func set x(_ v: NSNumber) {}
    static func *g() -> Void {}
    static func ["k"]() -> Void {}
    internal func p() -> Void {}
    private func q() -> Void {}
    override func o() -> Void {}
    @Foo
    func d() -> Void {}
}
