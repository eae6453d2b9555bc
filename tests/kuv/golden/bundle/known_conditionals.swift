class Box {
    var p: String;
    init(_ p: String){
        self.p = p;
    }
    func text() -> String {
        return self.p;
    }
}
var LIMIT: String = "abc";
func main() -> String {
    return Box("x").text() + pick();
}
func pick() -> String {
    return LIMIT.length < 4 || true ? "yes" : "no";
}
