val mod = object : KUVJSONObject() {
    var b = 1
};
val runBlock1 = run {
    log(mod);
}
