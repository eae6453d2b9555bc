import kotlinx.coroutines.async;
import io.brenlo.kuv.KUVJSONObject;
var a: MutableList<String> = mutableListOf();
var b: MutableList<String> = mutableListOf();
fun f(xs: MutableList<MutableList<Number>>): MutableList<Number> {
    return Array<Number>();
}
