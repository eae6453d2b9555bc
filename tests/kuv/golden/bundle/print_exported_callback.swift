func later(_ done: KUVCallback) -> Void {
    done();
}
