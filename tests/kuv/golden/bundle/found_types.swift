protocol Shape {
    var w: NSNumber;
}
typealias Size = NSNumber;
func area(_ s: Shape) -> Size {
    return s.w;
}
func f(_ s: Shape) -> Size {
    return area(s);
}
