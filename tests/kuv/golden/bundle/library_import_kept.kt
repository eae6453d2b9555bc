import lib.go;
val runBlock1 = run {
    go();
}
