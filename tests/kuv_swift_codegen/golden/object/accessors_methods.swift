var o = KUVJSONObject([
    get x () {
        return 1;
    }
    ,
    set x (v: NSNumber){},
    m (_ a: NSNumber) -> Void {},
    *g () -> Void {}
]);
