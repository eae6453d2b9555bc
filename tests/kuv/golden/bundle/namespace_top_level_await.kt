suspend fun load(): Deferred<Number> = CoroutineScope(Dispatchers.Default).async {
    return@async 1;
}
val v = load().await();
val mod = (suspend fun() = CoroutineScope(Dispatchers.Default).async {
    return@async object : KUVJSONObject() {
        var v = v
    };
}
)().await();
val runBlock1 = run {
    console.log(mod);
}
