val runBlock1 = run {
    console.log("c");
}
val m = 1;
val c = 1 + 1;
val b = c + 1;
val runBlock2 = run {
    console.log("b", b);
    console.log("main", b);
}
