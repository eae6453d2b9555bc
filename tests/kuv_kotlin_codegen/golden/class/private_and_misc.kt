open class Q {
    #x: Number = 1;
    #m(): Unit {}
    get #g(): Number {
        return 1;
    }
    init {
        a;
    }
    [k: String]: Number
    ;
}
