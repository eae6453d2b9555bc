import kotlinx.coroutines.async;
import io.brenlo.kuv.KUVJSONObject;
open class Options : KUVJSONObject() {
    open lateinit var name: String;
    open lateinit var tags: MutableList<String>;
    open var next: String? = null;
    open lateinit var success: KUVCallback;
    open fun format(v: Number): String?;
}
