open class Outer {
    open fun make() {
        val made = open class Inner {
            open var n: Number
                get(): Number {
                    return 1;
                }
        };
    }
}
