func isS(_ x: Any) -> x is String {}
func assertS(_ x: Any) -> asserts x is String {}
func assertX(_ x: Any) -> asserts x {}
class A {
    func isA() -> self is A {}
}
