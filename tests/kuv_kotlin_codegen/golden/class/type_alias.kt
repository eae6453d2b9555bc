open class Options : KUVJSONObject() {
    open lateinit var name: String;
    open var count: Number? = null;
    open var flag: Boolean = true;
    open var ok: Boolean = false;
    open var n: Int = 0;
    open var d: Double = 0.0;
    open var c: Char = '\u0000';
    open var f: Float = 0.0f;
    open var l: Long = 0;
    open lateinit var cb: KUVCallback;
    open fun format(v: Number): String;
}
