@objc(PkgFoo)
@objcMembers
class Foo : NSObject {
    @available(iOS 13.0.0, *)
    public func load() async -> String {
        return "";
    }
}
{ Foo };
@available(iOS 13.0.0, *)
func bar(_ x: NSNumber) async -> NSNumber {
    return x;
}
@objc(PkgIndexSwift)
@objcMembers
class IndexSwift : NSObject {
    @available(iOS 13.0.0, *)
    public static func s_bar(_ x: NSNumber) async -> NSNumber {
        return await bar(x);
    }
}
