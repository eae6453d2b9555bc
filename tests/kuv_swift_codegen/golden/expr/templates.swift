var a = """
text \(b) more
""";
var e = """
""";
func f() -> Void {
    if (x) {
        var t = """
x\(y)z
""";
    }
}
