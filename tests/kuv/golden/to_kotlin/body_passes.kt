package io.kuv.demo;
fun scale(value: Number, factor: Number = 2, label: String = "x"): Number {
    var value = value;
    var factor = factor;
    var label = label;
    value += 1;
    factor++;
    label = label + "!";
    log(label);
    return value * factor;
}
fun point(x: Number, y: Number): KUVJSONObject {
    return object : KUVJSONObject() {
        var x = x
        var y = y
    };
}
suspend fun fetchPoint(id: Number): Deferred<KUVJSONObject> = CoroutineScope(Dispatchers.Default).async {
    return@async object : KUVJSONObject() {
        var id = id
        var ok = true
    };
}
typealias Options = {
    var name: String;
    var size: Number;
};
fun options(name: String): Options {
    return object : Options() {
        override var name = name
        override var size = 1
    };
}
open class Counter {
    private var _count: Number = 0;
    open var count: Number
        get(): Number {
            return this._count;
        }
        set(v: Number) {
            this._count = v;
        }
    open fun `$init`(): Unit {
        this.`$watch`("count", fun(__newValue, __oldValue){
            var newValue = __newValue as Number;
            var oldValue = __oldValue as Number;
            log(newValue, oldValue);
        }
        );
    }
}
val double = fun(n: Number): Number {
    return n * 2;
}
;
val half = fun(n: Number){
    return n / 2;
}
;
val greet = fun(){
    log("hi");
}
;
fun loops(items: MutableList<Number>, table: Map<String, Number>): Number {
    var sum = 0;
    run {
        var i = 0;
        while(i < items.length){
            if (items[i] < 0) {
                i++;
                continue;
            }
            sum += items[i];
            i++;
        }
    }
    run {
        var i = 0;
        outer: while(i < 3){
            run {
                var j = 0;
                while(j < 3){
                    if (j == i) {
                        i++;
                        continue outer;
                    }
                    j++;
                }
            }
            i++;
        }
    }
    while(true){
        break;
    }
    for(key in table){
        if (key == "") continue;
        log(key);
    }
    for (val item of items)log(item);
    return sum;
}
