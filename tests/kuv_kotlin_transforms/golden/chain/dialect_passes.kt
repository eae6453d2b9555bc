import io.kuv.runtime.KUVJSONObject;
enum class Level(override val value: Int) : KUVEnumInt {
    Low(0),
    High(5),
    Top(6)
}
typealias Point = {
    var x: Number;
    var names: MutableList<String>;
    var onMove: (dx: Number) -> Unit;
};
fun total(items: MutableList<Number>, limit: Number?, step: Number = 1): KUVJSONObject {
    var step = step;
    var sum = 0;
    run {
        var i = 0;
        while(i < items.length){
            if (items[i] > 10) {
                i++;
                continue;
            }
            sum += items[i];
            i++;
        }
    }
    for(k in items){
        step = step or 1;
    }
    step = step shl 2;
    return object : KUVJSONObject() {
        var sum = sum
        var step = step
    };
}
val double = fun(n: Number){
    return n * 2;
}
;
open class Counter {
    private var _count: Number = 0;
    open var count: Number
        get(): Number {
            return this._count;
        }
        set(v: Number) {
            this._count = v;
        }
}
suspend fun load(): Deferred<String> = CoroutineScope(Dispatchers.Default).async {
    return@async "";
}
