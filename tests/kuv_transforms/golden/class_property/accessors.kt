open class A {
    open var v: Number
        get(): Number {
            return 1;
        }
        set(x: Number) {}
}
open class B {
    private var v: Number = 0;
    open var value: Number
        get(): Number {
            return this.v;
        }
}
open class C {
    open var v: String
        set(x: Number) {}
}
