// A plugin: object type aliases become classes of the JSON object class.
package io.kuv.demo;
open class Options : KUVJSONObject() {
    open lateinit var name: String;
    open lateinit var tags: MutableList<String>;
    open lateinit var sizes: MutableList<Number>;
    open var parent: Options? = null;
    open lateinit var mode: String | Number | null;
    open lateinit var onDone: KUVCallback;
}
typealias Callback = (value: String) -> Unit;
enum class Level(override val value: Int) : KUVEnumInt {
    Low(0),
    Mid(5),
    High(6)
}
enum class Color(override val value: String) : KUVEnumString {
    Red("red"),
    Green("green")
}
fun apply(o: Options, flags: Number, list: MutableList<Number>, grid: MutableList<MutableList<Number>>): Number {
    var flags = flags;
    var level: Level = Level.High;
    val color: Color? = Color.Red;
    flags = flags or 4;
    flags = flags and 1.inv();
    list[0] = list[0] xor flags;
    val _obj = o.sizes;
    val _key = next();
    _obj[_key] = _obj[_key] shl 1;
    val _obj1 = next();
    _obj1.count = _obj1.count ushr 2;
    grid[0][1] = grid[0][1] shr level;
    return flags;
}
fun defaults(name: String): Options {
    return object : Options() {
        override var name = name
        override var tags = mutableListOf()
        override var sizes = mutableListOf(
            1,
            2
        )
    };
}
