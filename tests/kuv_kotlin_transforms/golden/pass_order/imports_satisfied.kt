import kotlinx.coroutines.async;
import io.brenlo.kuv.KUVJSONObject;
val job = async(fun()1);
