open class M : B {
    open fun m(a: Number): Unit {}
    private fun p() {}
    override fun o() {}
    public open fun q() {}
    protected open fun r() {}
    open fun get g(): Number {
        return 1;
    }
    open fun set s(v: Number) {}
    open fun *gen() {}
}
abstract class N {
    abstract fun z(): Unit;
}
