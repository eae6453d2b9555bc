val importMeta = object : KUVJSONObject() {
    var url = "/w/src/lib/located.kuv"
    var main = false
};
val runBlock1 = run {
    console.log(importMeta.url);
}
fun located(): String {
    return importMeta.url + (if (importMeta.main) "!" else "");
}
val importMeta1 = object : KUVJSONObject() {
    var url = "/w/src/main.kuv"
    var main = import.meta.main
};
val runBlock2 = run {
    console.log(importMeta1.url);
    console.log(located(), importMeta1.main);
}
