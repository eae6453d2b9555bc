interface Shape {
    var w: Number;
}
typealias Size = Number;
fun area(s: Shape): Size {
    return s.w;
}
fun f(s: Shape): Size {
    return area(s);
}
