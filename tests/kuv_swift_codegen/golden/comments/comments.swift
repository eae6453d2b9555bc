// leading
var a = 1; // trailing
/* block */ var b = 2;
func f() -> Void {
    // inside
    g();
// before close
}
var c = /* inline */ 3;
var d = KUVJSONObject([
    "a": 1
]);
switch(x){
    // case comment
    case 1:
        a();
} // at end
