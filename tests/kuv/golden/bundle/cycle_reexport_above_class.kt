open class Entry {
    open var v: Number = 1;
    open fun scale(): Number {
        return -1;
    }
}
fun limit(n: Number): Number {
    return twice + n;
}
val twice: Number = Entry(18).scale();
val greet: Number = limit(19);
fun main(): String {
    return "" + greet + limit(1);
}
