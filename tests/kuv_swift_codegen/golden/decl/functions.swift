func f(_ a: String, _ b: NSNumber) -> Void {}
func* g() -> Void {}
func h() throws -> Void {}
@Main
func i() -> Void {}
