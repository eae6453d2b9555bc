open class Empty : KUVJSONObject() {
}
open class G : KUVJSONObject() {
    open lateinit var value: T;
}
open class Odd : KUVJSONObject() {
    open fun m(): Unit;
    open fun n(a: Number, b: String?): Unit;
}
typealias A = String | null;
typealias F = (x: Number) -> Unit;
