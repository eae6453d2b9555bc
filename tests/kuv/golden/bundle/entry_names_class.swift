class C1 {
    func n() -> NSNumber {
        return 1;
    }
}
class C {
    func n() -> NSNumber {
        return C1().n() + 1;
    }
}
