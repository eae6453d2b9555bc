var t = """
a
b`cA${d}\"\"\"e
""";
var u = """
😀\r\0\u{2028}\(x)$
""";
var v = """
line1
line2
""";
