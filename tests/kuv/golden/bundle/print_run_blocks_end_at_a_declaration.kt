val runBlock1 = run {
    var x = f();
    g(x);
}
val y = 1;
val runBlock2 = run {
    outer: while(true){
        break outer;
    }
}
