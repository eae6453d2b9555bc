func f(_ a: String) -> Void;
func f(_ a: Any) -> Void {
    console.log(a);
}
f(1);
var v = 1;
console.log(v);
