typealias A = "s" | 1 | true | false | 10n;
typealias B = """
a${String}b
""";
func f() -> Void {
    if (x) {
        typealias C = """
        p${NSNumber}
""";
    }
}
