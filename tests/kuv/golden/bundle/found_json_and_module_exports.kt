val default = object : KUVJSONObject() {
    var a = 1
};
val runBlock1 = run {
    module.exports = object : KUVJSONObject() {
        var a = 1
    };
    console.log(default, a);
}
