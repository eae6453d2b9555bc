func a() async -> String {
    return "";
}
func b() async -> Void {}
func c() async -> Promise {}
func d() async -> Promise<NSNumber, String> {}
func e() async -> ns.Promise<NSNumber> {}
func f() -> Promise<NSNumber> {
    return p;
}
func g() async -> Promise<NSNumber> {}
class K {
    func m() async -> Array<String> {
        return [];
    }
}
var h = () async -> Promise<NSNumber> =>{
    return 1;
}
;
