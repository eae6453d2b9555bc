foo({
(a, b) in
    a + b
});
foo({
    x
});
foo({
    bar();
}
);
foo({
(a) in
bar(a);
baz();
});
var g = (a)=>a;
var h = (a: NSNumber) async -> NSNumber =>{
    return a;
}
;
foo(func(_ a: NSNumber) -> Void {});
