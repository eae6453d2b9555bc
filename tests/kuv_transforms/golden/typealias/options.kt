open class Options : KUVJSONObject() {
    open lateinit var name: String;
    open var count: Number? = null;
    open lateinit val id: Number;
    open lateinit var success: KUVCallback;
    open fun format(v: Number): String;
}
