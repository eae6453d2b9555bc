interface Api {
    var other: Number;
}
val defaultApi: MutableList<Number> = mutableListOf(
    2
);
fun otherMake(): Number {
    val a: Api = object : KUVJSONObject() {
        var other = 1
    };
    return a.other + defaultApi[0];
}
interface Api1 {
    fun run(): Unit;
}
val defaultApi1: MutableList<String> = mutableListOf(
    "api"
);
open class Base {
    open fun base(): Number {
        return 1;
    }
}
open class Impl : Api1 {
    override fun run(): Unit {}
}
open class Derived : Base, Api1 {
    override fun run(): Unit {}
}
interface Sub extends Api1 {
    fun more(): Unit;
}
fun make(a: Api1): Api1 {
    val x: Api1 = a;
    return x;
}
fun list(): MutableList<Api1> {
    return mutableListOf();
}
fun isApi(x: Any): x is Api1 {
    return true;
}
fun pick(f: Api1["run"]): Unit {}
fun same(v: typeof defaultApi1): Unit {}
fun <T> id(v: T): T {
    return v;
}
fun call(a: Api1): Api1 {
    return id<Api1>(a);
}
fun conv(a: Any): Api1 {
    return a as Api1;
}
fun <T : Api1> gen(v: T): T {
    return v;
}
interface Dict {
    [k: String]: Api1;
}
open class Holder {
    open var api: Api1? = null;
}
fun n(): Number {
    return otherMake();
}
