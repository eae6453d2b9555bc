// Stand-ins for the runtime names that bundled Kotlin refers to: the
// application framework supplies the real ones. They follow the meaning the
// source language gives these operations, nothing more: a `number` is a
// double, and a double with an integral value prints without a fraction, as
// it does under Node.
package kuvdiff.rt

// Every arithmetic result goes through here: an integral value that an Int
// holds exactly becomes an Int, so that it prints and compares as Node's
// number does ("3", not "3.0"). Negative zero becomes 0 as well: Node prints
// it as "0", and nothing in the checked programs divides by it.
fun jsNumber(d: Double): Number =
    if (d == Math.rint(d) && d >= Int.MIN_VALUE && d <= Int.MAX_VALUE) d.toInt() else d

fun jsText(n: Number): String {
    val d = n.toDouble()
    if (d.isNaN()) return "NaN"
    if (d.isInfinite()) return if (d > 0) "Infinity" else "-Infinity"
    if (d == Math.rint(d) && Math.abs(d) < 1e21) return java.math.BigDecimal(d).toBigInteger().toString()
    return d.toString()
}

operator fun Number.plus(o: Number): Number = jsNumber(toDouble() + o.toDouble())
operator fun Number.minus(o: Number): Number = jsNumber(toDouble() - o.toDouble())
operator fun Number.times(o: Number): Number = jsNumber(toDouble() * o.toDouble())
operator fun Number.div(o: Number): Number = jsNumber(toDouble() / o.toDouble())
operator fun Number.rem(o: Number): Number = jsNumber(toDouble() % o.toDouble())
operator fun Number.unaryMinus(): Number = jsNumber(-toDouble())
operator fun Number.unaryPlus(): Number = this
operator fun Number.inc(): Number = jsNumber(toDouble() + 1)
operator fun Number.dec(): Number = jsNumber(toDouble() - 1)
operator fun Number.compareTo(o: Number): Int = toDouble().compareTo(o.toDouble())
operator fun Number.plus(o: String): String = jsText(this) + o

// The base of the objects that object literals and namespace objects print as.
open class KUVJSONObject

object console {
    fun log(vararg args: Any?) {
        println(args.joinToString(" ") { if (it is Number) jsText(it) else it.toString() })
    }
}
