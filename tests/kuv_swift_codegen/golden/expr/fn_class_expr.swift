var f = func(_ a: NSNumber) -> Void {};
var g = func* named() -> Void {};
var c = class {
};
var d = class N<T> : M {
};
