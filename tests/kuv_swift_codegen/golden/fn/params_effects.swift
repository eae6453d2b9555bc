func f() -> Void {}
func g(with a: String, b: NSNumber, _ c: NSNumber) -> Void {}
func h(_ cb:@escaping () -> Void) -> Void {}
func i() async -> Void {}
func j() async throws -> NSNumber {
    return 1;
}
func k(_ a: NSNumber, _ b: NSNumber, _ c: NSNumber) -> Void {}
func l<T, U : T>(_ a: T) -> U {}
