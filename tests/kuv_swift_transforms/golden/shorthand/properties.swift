var o = KUVJSONObject([
    "a": a,
    "b": 2,
    "load": func(_ x: NSNumber) async -> Promise<NSNumber> {
        return x;
    }
    ,
    [k]: func() -> Void {},
    get x () {
        return 1;
    }
    ,
    set x (v: NSNumber){},
    "m": func() -> object {
        return KUVJSONObject([
            "inner": inner
        ]);
    }
]);
