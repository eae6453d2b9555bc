enum class A(override val value: Int) : KUVEnumInt {
    X(0),
    Y(1),
    Z(2)
}
enum class B(override val value: Int) : KUVEnumInt {
    X(3),
    Y(4),
    Z(5)
}
enum class C(override val value: Int) : KUVEnumInt {
    X(1),
    Y(10),
    Z(3)
}
enum class D(override val value: Int) : KUVEnumInt {
    X(1.5),
    Y(2)
}
enum class S(override val value: String) : KUVEnumString {
    X("x"),
    Y("y")
}
enum class F(override val value: String) : KUVEnumString {
    X(f()),
    Y
}
enum class Empty(override val value: Int) : KUVEnumInt {
}
fun g(): Unit {
    enum class Inner(override val value: Int) : KUVEnumInt {
        P(0),
        Q(1)
    }
}
