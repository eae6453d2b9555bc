import kotlinx.coroutines.async;
import io.brenlo.kuv.KUVJSONObject;
enum class Level(override val value: Int) : KUVEnumInt {
    Low,
    Mid(5),
    High
}
enum class Name(override val value: String) : KUVEnumString {
    A("a"),
    B("b")
}
