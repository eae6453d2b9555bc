fun withDefault(a: Number = 1) {
    var a = a;
    a = 2;
}
fun rest(...items: MutableList<Number>) {
    var items = items;
    items = mutableListOf();
}
fun pattern({ a  }: Options) {
    a = 1;
}
open class Counter {
    constructor(private n: Number, m: Number = 0){
        var n = n;
        var m = m;
        n = 0;
        m += 1;
    }
    open fun set(v: Number) {
        var v = v;
        v *= 2;
    }
}
