import kotlinx.coroutines.async;
import io.brenlo.kuv.KUVJSONObject;
enum class Level(override val value: Int) : KUVEnumInt {
    Low(0),
    Mid(5),
    High(6)
}
enum class Name(override val value: String) : KUVEnumString {
    A("a"),
    B("b")
}
