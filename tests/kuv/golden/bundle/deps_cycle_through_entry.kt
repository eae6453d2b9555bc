val m = 1;
val runBlock1 = run {
    log(1);
}
