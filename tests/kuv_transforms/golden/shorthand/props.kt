val o = object : KUVJSONObject() {
    var a = a
    var b = 1
    var c = c
};
val nested = object : KUVJSONObject() {
    var x = object : KUVJSONObject() {
        var y = y
    }
};
val inCall = f(object : KUVJSONObject() {
    var z = z
    var w = mutableListOf(
        object : KUVJSONObject() {
            var v = v
        }
    )
});
val { p  } = o;
val method = object : KUVJSONObject() {
    m () {
        return object : KUVJSONObject() {
            var q = q
        };
    }
};
