import com.corvane.vane.annotation.JSMethod;
import com.corvane.vane.ui.component.VNComponentProp;
import io.brenlo.feature.quorva.ZelvoSDKInstance;
import io.brenlo.feature.quorva.ui.action.AbsComponentData;
import io.brenlo.feature.quorva.ui.component.AbsVContainer;
import io.brenlo.kuv.component.KUVComponent;
import io.brenlo.kuv.component.KUVContainer;
import io.brenlo.kuv.component.KUVSize;
open class JsonValueComponent : KUVComponent<View> {
    constructor(instance: ZelvoSDKInstance?, parent: AbsVContainer<*>?, componentData: AbsComponentData<*>?) : super(instance, parent, componentData) ;
    open var HTMLText: String = "";
    open var rawJSON: Boolean = false;
    @JSMethod(uiThread = false)
    open fun parseJSON(text: String) {}
    @VNComponentProp(name = "HTMLText")
    open fun componentSetHtmlText(value: String) {
        this.HTMLText = value;
        this.`$componentWatchDispatch`("HTMLText", value);
    }
    @VNComponentProp(name = "rawJSON")
    open fun componentSetRawJson(value: Boolean) {
        this.rawJSON = value;
        this.`$componentWatchDispatch`("rawJSON", value);
    }
}
