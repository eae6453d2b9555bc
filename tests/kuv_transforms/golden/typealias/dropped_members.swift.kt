open class Empty : NSObject {
}
open class G : NSObject {
    open lateinit var value: T;
}
open class Odd : NSObject {
    open fun m(): Unit;
    open fun n(a: Number, b: String?): Unit;
}
typealias A = String | null;
typealias F = (x: Number) -> Unit;
