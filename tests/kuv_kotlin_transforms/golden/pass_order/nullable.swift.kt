import kotlinx.coroutines.async;
import io.brenlo.kuv.KUVJSONObject;
var a: String? = null;
var b: String | Number | null = null;
var c: Array<String | null> = mutableListOf();
fun f(cb: () -> Foo?): Foo? {
    return cb();
}
