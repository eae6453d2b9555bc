var a = KUVJSONObject([:]);
var b = KUVJSONObject([
    "a": 1
]);
var c = KUVJSONObject([
    "a": 1,
    "b": "x"
]);
var d = KUVJSONObject([
    "s": 1,
    "2": 3,
    [k]: 4
]);
var e = KUVJSONObject([
    ...o,
    "a": 1
]);
var f = KUVJSONObject([
    a
]);
