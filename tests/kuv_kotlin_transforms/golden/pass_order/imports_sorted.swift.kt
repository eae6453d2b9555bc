import kotlinx.coroutines.async;
val a = 1;
import kotlinx.coroutines.launch;
fun f(): Unit {}
import io.brenlo.kuv.KUVJSONObject;
