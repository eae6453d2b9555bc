// A storage plugin: settings, a cache with statistics, and async loading.
package io.kuv.demo;
import io.kuv.runtime.KUVCallback;
enum class CachePolicy(override val value: Int) : KUVEnumInt {
    None(0),
    Memory(4),
    Disk(5)
}
open class Settings : KUVJSONObject() {
    open lateinit var name: String;
    open lateinit var limit: Number;
    open lateinit var tags: MutableList<String>;
    open var owner: String?? = null;
    open lateinit var onEvict: KUVCallback;
    open fun describe(verbose: Boolean): String;
}
open class Cache {
    private var entries: Map<String, String> = Map();
    private var hits: Number = 0;
    constructor(private settings: Settings){
        Cache.created++;
    }
    open var size: Number
        get(): Number {
            return this.entries.size;
        }
    open var limit: Number
        set(value: Number) {
            this.settings.limit = value;
        }
    open fun lookup(key: String): String? {
        val found = this.entries.get(key);
        if (found != null) {
            this.hits += 1;
            return found;
        }
        return null;
    }
    open fun store(key: String, value: String, policy: CachePolicy = CachePolicy.Memory): Boolean {
        when (policy) {
            CachePolicy.None -> 
                return false;
            CachePolicy.Memory, CachePolicy.Disk -> 
                this.entries.set(key, value);
            else -> 
                throw Error("""unknown policy ${policy}""");
        }
        var evicted = 0;
        run {
            var i = 0;
            while(i < this.entries.size - this.settings.limit){
                if (i % 2 == 1) {
                    i++;
                    continue;
                }
                evicted++;
                i++;
            }
        }
        return evicted == 0;
    }
    companion object {
        var created: Number = 0;
        fun reset(): Unit {
            Cache.created = 0;
        }
    }
}
val KEY = "^[a-z][a-z0-9_]*\$".toRegex(mutableSetOf(RegexOption.IGNORE_CASE));
fun validKey(key: String): Boolean {
    return KEY.test(key) && key.length <= 64;
}
suspend fun load(cache: Cache, keys: MutableList<String>, done: KUVCallback): Deferred<Number> = CoroutineScope(Dispatchers.Default).async {
    var loaded = 0;
    for (val key of keys){
        if (!validKey(key)) {
            continue;
        }
        val value = fetchValue(key).await();
        loaded += if (cache.store(key, value)) 1;
        else 0;
        ;
    }
    done("""loaded ${loaded} of ${keys.length}""");
    return@async loaded;
}
suspend fun fetchValue(key: String): Deferred<String> = CoroutineScope(Dispatchers.Default).async {
    return@async key.toUpperCase();
}
fun stats(cache: Cache): KUVJSONObject {
    val ratio = if (cache.size > 0) 1 / cache.size;
    else 0;
    ;
    return object : KUVJSONObject() {
        var size = cache.size
        var ratio = ratio
        var created = Cache.created
    };
}
