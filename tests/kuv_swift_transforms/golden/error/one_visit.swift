var e: Error = KUVError("bad");
func fail(_ err: Error) -> KUVError {
    return KUVError(err.message);
}
class ParseError : KUVError {
}
obj.KUVError = KUVJSONObject([
    "KUVError": 1,
    "Error": 2
]);
var s = "Error";
