open class Box {
    open var p: String;
    constructor(p: String){
        this.p = p;
    }
    open fun text(): String {
        return this.p;
    }
}
val LIMIT: String = "abc";
fun main(): String {
    return Box("x").text() + pick();
}
fun pick(): String {
    return if (LIMIT.length < 4 || true) "yes";
    else "no";
    ;
}
