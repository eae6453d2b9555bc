@objc(PkgFoo)
@objcMembers
class Foo : NSObject {
    public var name: String = "";
    private var secret: NSNumber = 0;
    #hidden: NSNumber = 1;
    public init(){}
    public func run() -> Void {}
    internal func check() -> Void {}
}
{ Foo };
func bar(_ x: NSNumber) -> String {
    return x.toString();
}
@objc(PkgIndexSwift)
@objcMembers
class IndexSwift : NSObject {
    public static func s_bar(_ x: NSNumber) -> String {
        return bar(x);
    }
}
