import kotlinx.coroutines.async;
import io.brenlo.kuv.KUVJSONObject;
import a as A;
val c = 1;
