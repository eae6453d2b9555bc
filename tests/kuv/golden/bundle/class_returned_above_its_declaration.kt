open class A {
    open fun m(): B {
        return B();
    }
}
open class B {
}
