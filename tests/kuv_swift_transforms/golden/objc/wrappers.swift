func f(_ f: NSNumber) -> NSNumber {
    return f;
}
func g(_ { a  }: Obj, _ b: String) -> Void {}
func load(_ url: String) async -> Promise<String> {
    return url;
}
func skipped() -> Void {}
func rest(_ a: NSNumber, _ ...more: [NSNumber]) -> Void {}
@objc(PkgIndexSwift)
@objcMembers
class IndexSwift : NSObject {
    public static func s_f(_ f$1: NSNumber) -> NSNumber {
        return f(f$1);
    }
    public static func s_g(_ b: String) -> Void {
        return g(b);
    }
    public static func s_load(_ url: String) async -> Promise<String> {
        return await load(url);
    }
    public static func s_rest(_ a: NSNumber) -> Void {
        return rest(a);
    }
}
