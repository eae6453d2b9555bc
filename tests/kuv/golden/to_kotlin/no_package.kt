/* A file without a package: no package line. */ open class Counter {
    private var count: Number = 0;
    open fun increment(): Number {
        this.count++;
        return this.count;
    }
}
