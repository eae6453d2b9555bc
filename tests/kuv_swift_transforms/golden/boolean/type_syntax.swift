protocol Flags {
    var on: Bool;
    func check(_ v: Bool) -> Bool;
    [_ key: String]: Bool;
}
typealias Pick<K : Bool = Bool> = Array<K>;
func f<T : Bool>(_ x: T) -> Map<String, Bool> {
    return m as! Map<String, Bool>;
}
