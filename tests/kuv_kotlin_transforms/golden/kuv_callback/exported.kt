fun run(cb: KUVCallback, n: Number, ctor: new () => Foo): Unit {}
fun local(cb: () -> Unit): Unit {}
fun optional(n: Number, cb: (KUVCallback) | null = null, after: KUVCallback): Unit {}
fun stops(n: Number = 1, cb: () -> Unit): Unit {}
fun flipped(cb: null | (KUVCallback) = null): Unit {}
fun notUnion(cb: (() -> Unit) = null, after: KUVCallback): Unit {}
fun threeWay(cb: (() -> Unit) | null | undefined = null, after: () -> Unit): Unit {}
fun rest(...cbs: Array<() -> Unit>): Unit {}
open class Api {
    constructor(cb: () -> Unit){}
    open fun call(cb: KUVCallback): Unit {}
    open fun s(cb: KUVCallback): Unit {}
    #p(cb: () -> Unit): Unit {}
    open var prop: () -> Unit = f;
}
open class Hidden {
    open fun call(cb: () -> Unit): Unit {}
}
fun(cb: KUVCallback): Unit {}
