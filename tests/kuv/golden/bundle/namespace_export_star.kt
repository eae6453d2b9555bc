var passed = 2;
fun twice(): Number {
    return passed * 2;
}
var own = 1;
val mod = object : KUVJSONObject() {
    var own = own
    var passed = passed
    var twice = twice
};
val runBlock1 = run {
    log(mod);
}
