func run(_ x: NSNumber) {
    console.log(x);
}
var `default` = 3;
run(`default`);
