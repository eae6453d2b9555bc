var o = KUVJSONObject([
    "default": 1,
    "in": 2,
    "s": 3
]);
var { "default": d , ""x"": y  } = o;
class A {
    var `default`: NSNumber;
}
