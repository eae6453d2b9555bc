var f = (func() -> NSNumber {
    return 2;
}
)();
log(({
    return f;
}
)());
