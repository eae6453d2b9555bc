func area() -> NSNumber {
    return Square().area();
}
class Square {
    func area() -> NSNumber {
        return 4;
    }
}
func twice() -> NSNumber {
    return area() * 2;
}
