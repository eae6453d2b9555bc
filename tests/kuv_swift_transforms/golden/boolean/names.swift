var flag: Bool = Bool(x);
var n: NSNumber = 1;
var b: Bool = true;
var s = "Boolean";
obj.Bool = KUVJSONObject([
    "Bool": 1
]);
func f(_ v: Array<Bool>) -> Bool {
    return v[0];
}
