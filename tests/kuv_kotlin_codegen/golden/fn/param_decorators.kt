open class X {
    open fun m(
    @A
    @B
    a: Number) {}
}
open class Y {
    constructor(private @Inject()
    a: Number){}
}
