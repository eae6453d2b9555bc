open class {
    open fun call(cb: KUVCallback): Unit {}
}
