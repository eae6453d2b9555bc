var a = 1;
var b;
var c: String = "x";
var d: NSNumber;
