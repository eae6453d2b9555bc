interface Api1 {
    var other: Number;
}
val defaultApi1: MutableList<Number> = mutableListOf(
    2
);
fun otherMake(): Number {
    val a: Api1 = object : KUVJSONObject() {
        var other = 1
    };
    return a.other + defaultApi1[0];
}
interface Api {
    fun run(): Unit;
}
val defaultApi: MutableList<String> = mutableListOf(
    "api"
);
open class Base {
    open fun base(): Number {
        return 1;
    }
}
open class Impl : Api {
    override fun run(): Unit {}
}
open class Derived : Base, Api {
    override fun run(): Unit {}
}
interface Sub extends Api {
    fun more(): Unit;
}
fun make(a: Api): Api {
    val x: Api = a;
    return x;
}
fun list(): MutableList<Api> {
    return mutableListOf();
}
fun isApi(x: Any): x is Api {
    return true;
}
fun pick(f: Api["run"]): Unit {}
fun same(v: typeof defaultApi): Unit {}
fun <T> id(v: T): T {
    return v;
}
fun call(a: Api): Api {
    return id<Api>(a);
}
fun conv(a: Any): Api {
    return a as Api;
}
fun <T : Api> gen(v: T): T {
    return v;
}
interface Dict {
    [k: String]: Api;
}
open class Holder {
    open var api: Api? = null;
}
fun n(): Number {
    return otherMake();
}
