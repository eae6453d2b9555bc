@Component( a = 1 )
open class D {
    @Prop
    open var x: Number;
    open fun m() {}
    @Other(1)
    open fun n() {}
}
