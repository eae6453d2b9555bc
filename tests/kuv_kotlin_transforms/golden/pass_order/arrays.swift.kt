import kotlinx.coroutines.async;
import io.brenlo.kuv.KUVJSONObject;
var a: Array<String> = mutableListOf();
var b: MutableList<String> = mutableListOf();
fun f(xs: Array<Array<Number>>): MutableList<Number> {
    return Array<Number>();
}
