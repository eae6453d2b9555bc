val runBlock1 = run {
    console.log(1, 2);
}
