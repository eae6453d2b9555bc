interface Exported {
    fun e(): Unit;
}
interface Defaulted {
    fun d(): Unit;
}
open class Impl : Exported, Defaulted {
    override fun e(): Unit {}
    override fun d(): Unit {}
}
