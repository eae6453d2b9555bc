fun area(): Number {
    return Square().area();
}
open class Square {
    open fun area(): Number {
        return 4;
    }
}
fun twice(): Number {
    return area() * 2;
}
