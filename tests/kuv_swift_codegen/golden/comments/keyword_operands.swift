func f() -> Void {
    return /* why */ a;
}
func g() -> Void {
    throw (// reason
    e);
}
import m; // after import
