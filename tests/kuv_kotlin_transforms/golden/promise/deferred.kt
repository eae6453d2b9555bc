open class C {
    open suspend fun m(): Deferred<String> = CoroutineScope(Dispatchers.Default).async {
        return@async "";
    }
    open suspend fun n(): Deferred<Promise<String>> = CoroutineScope(Dispatchers.Default).async {
        return@async p;
    }
}
suspend fun f(): Deferred<Unit> = CoroutineScope(Dispatchers.Default).async {}
var list: Array<Promise<Number>> = mutableListOf();
var q: ns.Promise<Number> = v;
var r: Deferred = v;
