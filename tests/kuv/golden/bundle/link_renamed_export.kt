fun hidden(): Number {
    return 1;
}
val runBlock1 = run {
    console.log(hidden());
}
