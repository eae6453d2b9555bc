open class P {
    open var a: Number = 1;
    private var b: String = "x";
    open var c = 1;
    protected open val d: Boolean;
    open var e: String?;
    open var f: Int;
}
