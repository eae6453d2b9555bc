import kotlinx.coroutines.async;
import io.brenlo.kuv.KUVJSONObject;
import io.brenlo.kuv.component.KUVComponent;
open class Button : KUVComponent {
    open fun __$$init(): Unit {
        this.__$$watch("label", fun(__$$new: String){});
    }
}
