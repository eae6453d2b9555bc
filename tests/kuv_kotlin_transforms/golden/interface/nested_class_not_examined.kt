interface I {
    fun m(): Unit;
}
open class Outer : I {
    override fun m(): Unit {}
    open inner class : I {
        open fun m(): Unit {}
    }
}
open class Free {
    open fun m(): Unit {}
}
