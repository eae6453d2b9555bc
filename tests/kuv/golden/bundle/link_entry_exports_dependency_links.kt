fun later(cb: () -> Unit) {
    cb();
}
fun now(cb: KUVCallback) {
    later(cb);
}
