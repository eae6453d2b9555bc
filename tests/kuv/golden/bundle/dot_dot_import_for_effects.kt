val runBlock1 = run {
    console.log("loaded");
}
val v = 1;
