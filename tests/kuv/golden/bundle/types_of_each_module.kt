interface Props {
    var a: Number;
}
typealias Shape = {
    var w: Number;
};
open class Foo {
    open var a: Number = 1;
}
fun mk(): Foo {
    val p: Props = object : KUVJSONObject() {
        var a = 1
    };
    val f: Foo = Foo();
    f.a = p.a;
    return f;
}
interface Point {
    var x: Number;
}
interface Props1 {
    var c: Boolean;
}
open class Foo1 {
    open var b: String = "x";
}
val p: Props1 = object : KUVJSONObject() {
    var c = true
};
val g: Foo1 = Foo1();
val m: Foo = mk();
val s: Shape = object : KUVJSONObject() {
    var w = 1
};
val q: Point = object : KUVJSONObject() {
    var x = 0
};
val runBlock1 = run {
    console.log(p, g, m, s, q);
}
