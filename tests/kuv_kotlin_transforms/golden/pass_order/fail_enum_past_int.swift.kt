import kotlinx.coroutines.async;
import io.brenlo.kuv.KUVJSONObject;
enum class Big(override val value: Int) : KUVEnumInt {
    A(2147483647),
    B
}
