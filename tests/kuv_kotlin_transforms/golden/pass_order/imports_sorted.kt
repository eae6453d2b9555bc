import kotlinx.coroutines.async;
import kotlinx.coroutines.launch;
import io.brenlo.kuv.KUVJSONObject;
val a = 1;
fun f(): Unit {}
