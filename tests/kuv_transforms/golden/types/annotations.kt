var a: MutableList<String> = mutableListOf();
fun f(xs: MutableList<Item>): MutableList<MutableList<Number>> {
    return Array<MutableList<Number>>();
}
val y = x as MutableList<Number>;
var ok = Array.isArray(y);
var t: MutableList<String> = mutableListOf();
