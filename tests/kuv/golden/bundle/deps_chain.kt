val runBlock1 = run {
    log(1);
}
