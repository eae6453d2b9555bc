@objc
@objcMembers
class Plain : NSObject {
}
class Generic<T> {
    var value: T;
}
@objc
@objcMembers
class Child : Parent {
}
@objc(PkgOptions)
@objcMembers
class Options : NSObject {
    public var size: NSNumber! = 0;
}
@Other
@objc
@objcMembers
class Twice : NSObject {
}
@objc
@objcMembers
class Exported : NSObject {
}
class Default {
}
{ Missing as Renamed };
