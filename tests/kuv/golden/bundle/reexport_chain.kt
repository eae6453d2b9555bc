val x = 1;
val runBlock1 = run {
    console.log(1);
}
