interface Shape {
    fun area(): Number;
    fun make(): Shape;
}
open class Square : Base, Shape {
    open var side: Number = 0;
    open inner class helper {
        open var x: Number = 1;
    }
    constructor(side: Number) : super(side) {
        this.side = side;
    }
    override fun area(): Number {
        return if (this.side > 0) this.side * this.side;
        else this.side.inv();
        ;
    }
    open suspend fun load(): Deferred<String> = CoroutineScope(Dispatchers.Default).async {
        try {
            return@async fetch().await();
        }
         catch (e: Throwable) {
            return@async "";
        }
    }
    companion object {
        var unit: Number = 1;
        override fun make(): Shape {
            return Square(1);
        }
    }
}
val s = Square(2);
val runBlock1 = run {
    when (s.area()) {
        1 -> 
            {
                log("one");
                log("small");
            }
        2 -> 
            log("small");
        else -> 
            log("big");
    }
    log(if (s.area() > 3) "big" else "small");
}
