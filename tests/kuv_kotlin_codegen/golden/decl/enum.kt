enum class E(override val value: Int) : KUVEnumInt {
    A(1),
    B(2)
}
enum class S(override val value: String) : KUVEnumString {
    X("x"),
    Y(2)
}
enum class N(override val value: Int) : KUVEnumInt {
}
enum class M(override val value: Int) : KUVEnumInt {
    A,
    B
}
