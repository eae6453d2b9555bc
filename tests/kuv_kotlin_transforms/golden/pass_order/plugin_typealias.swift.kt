import kotlinx.coroutines.async;
import io.brenlo.kuv.KUVJSONObject;
open class Options : NSObject {
    open lateinit var name: String;
    open lateinit var tags: Array<String>;
    open var next: String? = null;
    open lateinit var success: KUVCallback;
    open fun format(v: Number): String?;
}
