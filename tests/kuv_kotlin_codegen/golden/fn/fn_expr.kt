val f = fun(a: Number, b: String?): Unit {};
val g = suspend fun named(): Promise<Unit> = CoroutineScope(Dispatchers.Default).async {};
val h = fun* gen() {};
val k = fun <T>(x: T): T {
    return x;
}
;
val e = fun() {};
