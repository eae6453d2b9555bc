var n: NSNumber = NSNumber(x);
var k: NSNumber = NSNumber.MAX_VALUE;
obj.NSNumber = KUVJSONObject([
    "NSNumber": 1
]);
var s = "Number";
func f(_ xs: Map<String, NSNumber>) -> Void {}
