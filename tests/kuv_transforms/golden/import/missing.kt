import kotlinx.coroutines.async;
import io.brenlo.kuv.KUVJSONObject;
import kotlinx.coroutines.launch;
val job = launch(fun()1);
