val runBlock1 = run {
    console.log("counter");
}
fun base(): Number {
    return 10;
}
val total = base() + 1;
fun describe(): String {
    return "total " + total;
}
val runBlock2 = run {
    console.log("main", total);
    console.log(describe());
}
