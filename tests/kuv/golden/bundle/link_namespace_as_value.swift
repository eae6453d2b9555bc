var b = 1;
var mod = KUVJSONObject([
    "b": b
]);
log(mod);
