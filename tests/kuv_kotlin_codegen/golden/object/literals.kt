x = KUVJSONObject();
x = object : KUVJSONObject() {
    var a = 1
    var `b-c` = y
};
x = object : KUVJSONObject() {
    var name = 1
};
x = object : KUVJSONObject() {
    var `fun` = 1
    var `when` = 2
    var `$a` = 3
};
x = object : KUVJSONObject() {
    var a = object : KUVJSONObject() {
        var b = 1
    }
};
x = object : KUVJSONObject() {
    ...y
};
x = object : KUVJSONObject() {
    var [k] = 1
};
x = object : KUVJSONObject() {
    var 1 = 2
};
x = object : KUVJSONObject() {
    a
};
