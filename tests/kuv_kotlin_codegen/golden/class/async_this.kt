open class R {
    open suspend fun m(): Promise<Number> = CoroutineScope(Dispatchers.Default).async {
        val f = fun(): Number {
            return this@R.a;
        }
        ;
        open class In {
            open fun n(): Number {
                return this.b;
            }
        }
        return@async this@R.c;
    }
    open fun p(): R {
        return this;
    }
}
