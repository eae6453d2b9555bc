import ./format.formatTitle;
val DEFAULT_COUNT = 1;
open class TitleBarComponent : KUVComponent<TextView> {
    open var title: String = "hello";
    open var visible: Boolean = false;
    open var size: Number?;
    open var count = 0;
    open var items: MutableList<String> = mutableListOf();
    override fun created() {
        this.count = DEFAULT_COUNT;
    }
    override fun NVLoad(): TextView {
        return TextView();
    }
    override fun NVMeasure(
    @argumentLabel("")
    width: Number, 
    @argumentLabel("")
    height: Number): KUVSize {
        return KUVSize(width, height);
    }
    open fun play(speed: Number, loop: Boolean) {
        this.count++;
    }
    open suspend fun reset(): Promise<Unit> = CoroutineScope(Dispatchers.Default).async {
        this@TitleBarComponent.count = 0;
    }
    open fun stop() {}
    open fun vn_export_method_0(): String {
        return "play::";
    }
    open fun vn_export_method_1(): String {
        return "reset";
    }
    override fun `$init`() {
        this.`$watch`("count", fun(newValue: Number, oldValue: Number){
            console.log(newValue, oldValue);
        }
        );
        this.`$watch`("title", fun(value: String){
            this.count = DEFAULT_COUNT;
        }
        );
    }
}
