class A {
    func m() -> B {
        return B();
    }
}
class B {
}
