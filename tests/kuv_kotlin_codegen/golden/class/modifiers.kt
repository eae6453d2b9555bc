abstract class A : B {
    abstract var a: Int;
    override var b: Int = 1;
    open val c: Int = 2;
    private var d: Int;
    open var e: Int;
}
val E = open class Named<T> : I {
};
open class {
}
open class F {
    protected open suspend fun *g(): AsyncGenerator<Int> = CoroutineScope(Dispatchers.Default).async {}
}
