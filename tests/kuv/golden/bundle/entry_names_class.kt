open class C1 {
    open fun n(): Number {
        return 1;
    }
}
open class C {
    open fun n(): Number {
        return C1().n() + 1;
    }
}
