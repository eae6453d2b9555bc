val o = object : Outer() {
    override var a = 1
    override var b = object : Inner() {
        override var c = 2
    }
};
val g = object : Box() {
    override var a = 1
};
val q = object : KUVJSONObject() {
    var a = 1
} as ns.Box;
val x = y as Options;
val s = object : KUVJSONObject() {
    ...(object : D() {
        override var d = 1
    })
};
