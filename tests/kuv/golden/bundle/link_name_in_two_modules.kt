var value = 2;
fun helper(): Number {
    return value;
}
var value1 = 1;
val runBlock1 = run {
    console.log(value1, helper());
}
