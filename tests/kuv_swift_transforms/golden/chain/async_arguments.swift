call({
    return 1;
}
);
call(KUVJSONObject([
    "m": func() -> Void {}
]));
