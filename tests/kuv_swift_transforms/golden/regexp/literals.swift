var a = KUVRegExp("ab+c", "gi");
var b = KUVRegExp("\\d+\\.\\w*", "");
var c = KUVRegExp("a", "g");
var d: KUVRegExp = a;
f(KUVRegExp("x", "m"), "RegExp");
