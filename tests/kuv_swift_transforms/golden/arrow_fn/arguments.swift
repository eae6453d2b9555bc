arr.forEach({
(x: NSNumber) in
log(x);
});
setTimeout({
    run();
}
, 100);
call({
(a: String, b: NSNumber) in
await a;
});
Worker(func() {
    work();
}
);
call((func() {}));
var f = func() {};
outer({
    inner({
    (y: NSNumber) in
    return y;
    });
}
);
