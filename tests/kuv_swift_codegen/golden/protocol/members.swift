protocol Empty {
}
protocol I extends J, K<String> {
    var a: String;
    var b?: NSNumber;
    readonly var c: Bool;
    func m(_ a: String) -> Void;
    func n?() -> NSNumber;
    (_ x: NSNumber) : String;
    new(_ x: NSNumber): I;
    get g(): NSNumber;
    set s(_ v: NSNumber);
    [_ key: String]: Any;
    readonly [_ i: NSNumber]: String;
    var ["computed"]: NSNumber;
    func [k]() -> Void;
    <T>(_ x: T) : T;
    func p<T>(_ x: T) -> T;
}
var t: {
    var a: String;
    func m() -> Void;
};
var u: {
};
