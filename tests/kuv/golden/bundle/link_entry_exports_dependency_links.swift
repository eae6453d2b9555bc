func later(_ cb: () -> Void) {
    cb();
}
func now(_ cb: KUVCallback) {
    later(cb);
}
