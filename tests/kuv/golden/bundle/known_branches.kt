val runBlock1 = run {
    g();
}
var i;
val runBlock2 = run {
    console.log(i);
    b();
}
