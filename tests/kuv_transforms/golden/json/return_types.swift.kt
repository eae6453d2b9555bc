fun bare(): KUVJSONObject {
    return object : KUVJSONObject() {
        var a = 1
    };
}
suspend fun later(): KUVJSONObject = CoroutineScope(Dispatchers.Default).async {
    return@async object : KUVJSONObject() {
        var a = 1
    };
}
fun typed(): Options {
    return object : KUVJSONObject() {
        var a = 1
    } as Options;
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
    return object : KUVJSONObject() {
        var a = 1
    } as Box<Number>;
}
fun qualified() {
    return object : KUVJSONObject() {
        var a = 1
    } as ns.Box;
}
