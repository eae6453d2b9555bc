open class Early : Later {
    override fun m(): Unit {}
    open fun other(): Unit {}
    open var n: Number = 1;
}
interface Later {
    fun m(): Unit;
    var p: Number;
    fun ["k"](): Unit;
}
interface Two {
    fun t(): Unit;
}
open class Both : Later, Two, Unknown {
    override fun m(): Unit {}
    override fun t(): Unit {}
    open fun u(): Unit {}
    open fun override_already(): Unit {}
    #m(): Unit {}
}
fun make(): Unit {
    val c = open class : Two {
        override fun t(): Unit {}
    };
}
