func f() -> Void {}
var g = 1;
