fun bare(): KUVJSONObject {
    return object : KUVJSONObject() {
        var a = 1
    };
}
suspend fun later(): Deferred<KUVJSONObject> = CoroutineScope(Dispatchers.Default).async {
    return@async object : KUVJSONObject() {
        var a = 1
    };
}
fun typed(): Options {
    return object : Options() {
        override var a = 1
    };
}
fun earlier(c: Boolean): KUVJSONObject {
    if (c) {
        return KUVJSONObject();
    }
    return KUVJSONObject();
    return y as Options;
}
fun declared(): Other {
    return object : KUVJSONObject() {
        var a = 1
    };
}
fun nestedOnly(c: Boolean) {
    if (c) {
        return object : KUVJSONObject() {
            var a = 1
        };
    }
}
fun generic(): Box {
    return object : Box() {
        override var a = 1
    };
}
fun qualified() {
    return object : KUVJSONObject() {
        var a = 1
    } as ns.Box;
}
