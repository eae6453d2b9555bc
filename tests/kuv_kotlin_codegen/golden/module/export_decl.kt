val a = b;
enum class E(override val value: Int) : KUVEnumInt {
    A
}
