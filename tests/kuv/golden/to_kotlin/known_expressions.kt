val runBlock1 = run {
    console.log(1 + 2, "a" + "b", "abc".length, "😀".length);
}
