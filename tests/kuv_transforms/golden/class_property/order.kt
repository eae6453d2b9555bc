open class A {
    open var v: Number
        get(): Number {
            return 1;
        }
    open var v = 2;
}
open class C {
    open var u
        set([a]: MutableList<Number>) {}
}
open class D {
    open var count: Number
        get(): Number {
            return 0;
        }
    open var ["x"]: Number
        get(): Number {
            return 1;
        }
}
