typealias Ob = {
    var a: Number;
    readonly var b?: String;
    fun m(x: Number): Unit;
    fun n?<T>(): T;
    (a: Number): String;
    new (a: Number): Foo;
    [k: String]: Any;
    readonly [i: Number]: String;
    get g(): Number;
    set s(v: Number);
};
typealias E = {
};
interface I<T> extends A, B<T> {
    var a: Number;
    fun m(): Unit;
}
interface J {
}
