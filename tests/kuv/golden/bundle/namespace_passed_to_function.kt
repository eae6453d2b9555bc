fun a() {
    console.log("a");
}
val mod = object : KUVJSONObject() {
    var a = a
    var b = 2
};
fun f(ns: Any) {
    console.log(ns);
}
val runBlock1 = run {
    f(mod);
}
