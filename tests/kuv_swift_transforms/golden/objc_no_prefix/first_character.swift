@objc(Foo)
@objcMembers
class foo : NSObject {
}
@objc(Éclair)
@objcMembers
class éclair : NSObject {
}
@objc(SStraße)
@objcMembers
class ßtraße : NSObject {
}
@objc(Ǆx)
@objcMembers
class ǆx : NSObject {
}
{ foo, éclair, ßtraße, ǆx };
