import com.corvane.vane.annotation.JSMethod;
import com.corvane.vane.ui.component.VNComponentProp;
import io.brenlo.feature.quorva.ZelvoSDKInstance;
import io.brenlo.feature.quorva.ui.action.AbsComponentData;
import io.brenlo.feature.quorva.ui.component.AbsVContainer;
import io.brenlo.kuv.component.KUVComponent;
import io.brenlo.kuv.component.KUVContainer;
import io.brenlo.kuv.component.KUVSize;
open class MyButton2Component : KUVComponent<View> {
    constructor(instance: ZelvoSDKInstance?, parent: AbsVContainer<*>?, componentData: AbsComponentData<*>?) : super(instance, parent, componentData) ;
    open var size_2x: Number = 2;
    open var labelText2: String?;
    @JSMethod(uiThread = false)
    open fun tap2(times: Number) {}
    @VNComponentProp(name = "size_2x")
    open fun componentSetSize2X(value: Number) {
        this.size_2x = value;
        this.`$componentWatchDispatch`("size_2x", value);
    }
    @VNComponentProp(name = "labelText2")
    open fun componentSetLabelText2(value: String) {
        this.labelText2 = value;
        this.`$componentWatchDispatch`("labelText2", value);
    }
}
