var a = 1;
func f() -> Void {}
