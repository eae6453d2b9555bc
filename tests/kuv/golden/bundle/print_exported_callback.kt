fun later(done: KUVCallback): Unit {
    done();
}
