var a = "It's \"x\"";
var b = "single";
var c = "line\nbreak\ttab\\slash";
var d = "é😀";
var e = "\u{2028}\u{2029}\0\u{1}";
var f = "\u{FFFD}";
var g = "\\uD800";
