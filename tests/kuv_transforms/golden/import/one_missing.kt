import io.brenlo.kuv.KUVJSONObject;
import kotlinx.coroutines.async as go;
import io.brenlo.kuv;
go(fun()1);
