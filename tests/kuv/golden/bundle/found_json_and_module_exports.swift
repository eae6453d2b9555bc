var `default` = KUVJSONObject([
    "a": 1
]);
module.exports = KUVJSONObject([
    "a": 1
]);
console.log(`default`, a);
