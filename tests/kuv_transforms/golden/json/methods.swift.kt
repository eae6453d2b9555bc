open class Service {
    open fun info(): KUVJSONObject {
        return object : KUVJSONObject() {
            var a = 1
        };
    }
    open suspend fun load(): Result = CoroutineScope(Dispatchers.Default).async {
        return@async object : KUVJSONObject() {
            var a = 1
        } as Result;
    }
    open fun make(): KUVJSONObject {
        return KUVJSONObject();
    }
}
val arrow = fun()(object : KUVJSONObject() {
        var a = 1
    });
val expr = fun() {
    return object : KUVJSONObject() {
        var a = 1
    };
}
;
val obj = object : KUVJSONObject() {
    m () {
        return object : KUVJSONObject() {
            var a = 1
        };
    }
};
fun outer() {
    val k = open class {
        open fun m(): KUVJSONObject {
            return KUVJSONObject();
        }
    };
}
