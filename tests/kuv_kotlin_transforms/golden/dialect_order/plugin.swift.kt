typealias Handler = (value: String) -> Unit;
open class Store {
    private var items: MutableList<String> = mutableListOf();
    open var size: Number
        get(): Number {
            return this.items.length;
        }
        set(n: Number) {
            this.items.length = n;
        }
    open fun find(name: String): KUVJSONObject {
        {
            var i = 0;
            while(i < this.items.length){
                if (this.items[i] != name) {
                    i++;
                    continue;
                }
                return object : KUVJSONObject() {
                    var index = i
                    name
                } as Found;
                i++;
            }
        }
        return object : KUVJSONObject() {
            var index = -1
            name
        };
    }
    open suspend fun load(path: String, retries: Number = 3): KUVJSONObject = CoroutineScope(Dispatchers.Default).async {
        var retries = retries;
        while(retries > 0){
            retries--;
        }
        val parse = fun(text: String){
            return JSON.parse(text);
        }
        ;
        return@async object : KUVJSONObject() {
            path
        };
    }
}
fun count(obj: Options, limit: Number): KUVJSONObject {
    var limit = limit;
    var total = 0;
    for(key in obj){
        total++;
    }
    while(true){
        if (total >= limit) break;
        limit = limit - 1;
    }
    return object : KUVJSONObject() {
        total
        limit
    };
}
this.`$watch`("size", fun(__n, __o){
    var n = KUViOS.convertNumber(__n);
    var o = KUViOS.convertNumber(__o);
    n = n * 2;
    log(object : KUVJSONObject() {
        n
        o
    });
}
);
