var hits: Number = 0;
fun count(): Number {
    hits = hits + 1;
    return hits;
}
val a: Number = count();
interface Shape {
    var size: Number;
}
val b: Number = count();
val runBlock1 = run {
    console.log(a, b);
}
