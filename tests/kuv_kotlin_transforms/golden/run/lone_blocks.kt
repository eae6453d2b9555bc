val runBlock1 = run {
    var x = 1;
    a(x);
}
val y = 2;
val runBlock2 = run {
    {
        var x = 3;
        b(x);
    }
    c();
}
