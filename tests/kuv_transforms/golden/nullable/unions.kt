var a: String? = null;
var b: Foo? = null;
var c: String | Number | null = null;
fun f(x: Foo?): Foo? {
    return x;
}
var cb: () -> String?;
interface I {
    var a: String?;
}
