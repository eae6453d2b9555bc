fun run(x: Number) {
    console.log(x);
}
val runBlock1 = run {
    run(3);
}
