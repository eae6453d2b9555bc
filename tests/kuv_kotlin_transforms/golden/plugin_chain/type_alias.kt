open class Point : KUVJSONObject() {
    open lateinit var x: Number;
    open lateinit var names: MutableList<String>;
    open var label: String?? = null;
    open lateinit var onMove: KUVCallback;
    open fun area(scale: Number): Number;
}
typealias Id = String;
fun origin(): Point {
    return object : Point() {
        override var x = 0
        override var names = mutableListOf()
        override var label = null
        override var onMove = fun(dx: Number){}
        override var area = fun(s: Number){
            return 0;
        }
    };
}
