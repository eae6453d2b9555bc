// the class
open class A {
    // lead a
    open var a: Int; // trail a
    /* before m */ open fun m(x: Int /* x */ , y: Int): Unit {} // after m
// before end
}
interface I {
    // lead p
    var p: Int; // trail p
    fun q(): Unit;
}
typealias T = /* t */ Int;
fun </* T */ T> f(a: T /* a */ ): Unit {}
interface J {
    var a: Int;
// end of J
}
open class E {
// only
}
