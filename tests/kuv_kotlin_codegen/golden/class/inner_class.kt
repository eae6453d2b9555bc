open class O {
    open inner class Inner {
    }
}
val K = open class : B {
};
