interface T {
    var k: Number;
}
typealias U = String;
val mod = object : KUVJSONObject() {
    var v = 1
};
val mod1 = object : KUVJSONObject() {
    var v = 2
};
val t: T = object : KUVJSONObject() {
    var k = mod.v
};
val runBlock1 = run {
    console.log(mod, mod1, t);
}
