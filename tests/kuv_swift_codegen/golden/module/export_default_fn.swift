func f() -> Void {}
