interface I {
    fun a(): Unit;
}
interface I {
    fun b(): Unit;
}
interface I {
    var count: Number;
}
open class C : I {
    open fun a(): Unit {}
    override fun b(): Unit {}
}
