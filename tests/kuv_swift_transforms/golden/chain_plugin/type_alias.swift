@objc(PkgOptions)
@objcMembers
class Options : NSObject {
    public var name: String!;
    public var done: KUVCallback!;
}
{ Options };
