var a: (_ a: String) -> Void;
var b: new () => Foo;
var c: <T>(_ x: T, _ ...r: [T]) -> T;
var d: (_ [a, b]: [NSNumber], _ { c  }: Foo) -> Void;
