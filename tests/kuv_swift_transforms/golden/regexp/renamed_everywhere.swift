var KUVRegExp = 1;
obj.KUVRegExp = KUVJSONObject([
    "KUVRegExp": KUVRegExp
]);
class Wrapper : KUVRegExp {
}
