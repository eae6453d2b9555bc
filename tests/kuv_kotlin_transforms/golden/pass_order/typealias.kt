import kotlinx.coroutines.async;
import io.brenlo.kuv.KUVJSONObject;
typealias Options = {
    var name: String;
    var tags: MutableList<String>;
    var next: String?;
    var success: (r: Result) -> Unit;
    fun format(v: Number): String?;
};
