fun a() {
    console.log("a");
}
val runBlock1 = run {
    a();
}
