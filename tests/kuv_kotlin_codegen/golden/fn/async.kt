suspend fun af(): Promise<Number> = CoroutineScope(Dispatchers.Default).async {
    return@async 1;
}
suspend fun nest(): Promise<Number> = CoroutineScope(Dispatchers.Default).async {
    fun inner(): Number {
        return 2;
    }
    return@async 1;
}
suspend fun nest2(): Promise<Number> = CoroutineScope(Dispatchers.Default).async {
    val q = suspend fun(): Promise<Number> = CoroutineScope(Dispatchers.Default).async {
        return@async 3;
    }
    ;
    return@async 1;
}
fun plain(): Number {
    return 4;
}
