open class C {
    open var name: String = "";
    constructor(){}
    open fun greet(): Unit {}
    init {
        C.count = 1;
    }
    companion object {
        var count: Number = 0;
        fun make(): C {
            return C();
        }
        #secret: Number = 1;
        #hidden(): Unit {}
    }
}
open class D {
    companion object {
        inner class {
            companion object {
                var deep: Number = 1;
            }
        }
    }
}
