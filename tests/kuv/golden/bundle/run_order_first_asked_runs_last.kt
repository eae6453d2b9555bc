var hits: Number = 0;
fun count(): Number {
    hits = hits + 1;
    return hits;
}
val b: Number = count();
val a: Number = count();
val runBlock1 = run {
    console.log(a, b);
}
