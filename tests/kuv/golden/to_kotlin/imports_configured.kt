// Compiled with the configured imports io.kuv.log.Logger (written below
// already) and kotlinx.coroutines.Deferred (missing). Imports written after
// code move to the front, in their order.
package io.kuv.demo;
import kotlinx.coroutines.Deferred;
import io.kuv.animals.Zebra;
import io.kuv.log.Logger;
import io.kuv.util;
import io.kuv.default as Default;
import io.kuv.ui.Button;
import com.corvane.vane.annotation.JSMethod;
import com.corvane.vane.ui.component.VNComponentProp;
import io.brenlo.feature.quorva.ZelvoSDKInstance;
import io.brenlo.feature.quorva.ui.action.AbsComponentData;
import io.brenlo.feature.quorva.ui.component.AbsVContainer;
import io.brenlo.kuv.component.KUVComponent;
import io.brenlo.kuv.component.KUVContainer;
import io.brenlo.kuv.component.KUVSize;
open class Panel : KUVComponent {
    open var title: String = "panel";
    open fun `$init`(): Unit {
        this.`$watch`("title", fun(__newValue, __oldValue){
            var newValue = __newValue as String;
            var oldValue = __oldValue as String;
            Logger.info(newValue + oldValue);
        }
        );
    }
}
suspend fun load(): Deferred<String> = CoroutineScope(Dispatchers.Default).async {
    return@async util.read(Zebra(), Button(), Default);
}
