var importMeta = KUVJSONObject([
    "url": "/w/src/lib/located.kuv",
    "main": false
]);
console.log(importMeta.url);
func located() -> String {
    return importMeta.url + (importMeta.main ? "!" : "");
}
var importMeta1 = KUVJSONObject([
    "url": "/w/src/main.kuv",
    "main": import.meta.main
]);
console.log(importMeta1.url);
console.log(located(), importMeta1.main);
