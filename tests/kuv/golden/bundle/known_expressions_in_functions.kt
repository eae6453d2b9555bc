fun size(): Number {
    return 6;
}
val runBlock1 = run {
    console.log(3, "ab", 3, 2);
}
