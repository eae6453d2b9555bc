fun limit(n: Number): Number {
    return twice + n;
}
val twice: Number = 5;
val greet: Number = limit(19);
fun main(): String {
    return "" + greet + limit(1);
}
