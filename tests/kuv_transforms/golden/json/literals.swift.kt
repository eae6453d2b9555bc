val o = object : KUVJSONObject() {
    var a = 1
    var b = object : KUVJSONObject() {
        var c = 2
    } as Inner
} as Outer;
val g = object : KUVJSONObject() {
    var a = 1
} as Box<T>;
val q = object : KUVJSONObject() {
    var a = 1
} as ns.Box;
val x = y as Options;
val s = object : KUVJSONObject() {
    ...(object : KUVJSONObject() {
        var d = 1
    } as D)
};
