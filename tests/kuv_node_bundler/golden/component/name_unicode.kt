import com.corvane.vane.annotation.JSMethod;
import com.corvane.vane.ui.component.VNComponentProp;
import io.brenlo.feature.quorva.ZelvoSDKInstance;
import io.brenlo.feature.quorva.ui.action.AbsComponentData;
import io.brenlo.feature.quorva.ui.component.AbsVContainer;
import io.brenlo.kuv.component.KUVComponent;
import io.brenlo.kuv.component.KUVContainer;
import io.brenlo.kuv.component.KUVSize;
open class ΟδοςMapComponent : KUVComponent<View> {
    constructor(instance: ZelvoSDKInstance?, parent: AbsVContainer<*>?, componentData: AbsComponentData<*>?) : super(instance, parent, componentData) ;
    open var 中文标题: String = "路";
    open var straßeName: String?;
    override fun `$init`() {
        this.`$watch`<String>("中文标题", fun(value){
            console.log(value);
        }
        );
    }
    @VNComponentProp(name = "中文标题")
    open fun componentSet中文标题(value: String) {
        this.中文标题 = value;
        this.`$componentWatchDispatch`("中文标题", value);
    }
    @VNComponentProp(name = "straßeName")
    open fun componentSetStraßeName(value: String) {
        this.straßeName = value;
        this.`$componentWatchDispatch`("straßeName", value);
    }
}
