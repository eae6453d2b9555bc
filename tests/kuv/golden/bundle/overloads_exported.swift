func f(_ a: String) -> String;
func f(_ a: NSNumber) -> NSNumber;
func f(_ a: Any) -> Any {
    return a;
}
func d(_ a: String) -> Void;
func d(_ a: Any) -> Void {
    console.log(a);
}
func `default`(_ a: NSNumber) -> Void;
func `default`(_ a: Any) -> Void {
    console.log(a);
}
console.log(f(1), f("x"));
d("y");
`default`(2);
