import TextFormat.formatTitle;
import com.corvane.vane.annotation.JSMethod;
import com.corvane.vane.ui.component.VNComponentProp;
import io.brenlo.feature.quorva.ZelvoSDKInstance;
import io.brenlo.feature.quorva.ui.action.AbsComponentData;
import io.brenlo.feature.quorva.ui.component.AbsVContainer;
import io.brenlo.kuv.component.KUVComponent;
import io.brenlo.kuv.component.KUVContainer;
import io.brenlo.kuv.component.KUVSize;
val DEFAULT_COUNT = 1;
open class TitleBarComponent : KUVComponent<TextView> {
    constructor(instance: ZelvoSDKInstance?, parent: AbsVContainer<*>?, componentData: AbsComponentData<*>?) : super(instance, parent, componentData) ;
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
    override fun NVMeasure(width: Number, height: Number): KUVSize {
        return KUVSize(width, height);
    }
    @JSMethod(uiThread = false)
    open fun play(speed: Number, loop: Boolean) {
        this.count++;
    }
    @JSMethod(uiThread = true)
    open suspend fun reset(): Deferred<Unit> = CoroutineScope(Dispatchers.Default).async {
        this@TitleBarComponent.count = 0;
    }
    open fun stop() {}
    override fun `$init`() {
        this.`$watch`<Number>("count", fun(newValue, oldValue){
            console.log(newValue, oldValue);
        }
        );
        this.`$watch`<String>("title", fun(value){
            this.count = DEFAULT_COUNT;
        }
        );
    }
    @VNComponentProp(name = "title")
    open fun componentSetTitle(value: String) {
        this.title = value;
        this.`$componentWatchDispatch`("title", value);
    }
    @VNComponentProp(name = "visible")
    open fun componentSetVisible(value: Boolean) {
        this.visible = value;
        this.`$componentWatchDispatch`("visible", value);
    }
    @VNComponentProp(name = "size")
    open fun componentSetSize(value: Number) {
        this.size = value;
        this.`$componentWatchDispatch`("size", value);
    }
}
