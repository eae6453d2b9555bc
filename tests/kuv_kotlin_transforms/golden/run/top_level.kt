import a.a;
val runBlock1 = run {
    a();
    b();
}
val x = 1;
val runBlock2 = run {
    c();
}
fun f(): Unit {
    d();
}
val runBlock3 = run {
    {
        e();
    }
    g();
}
val y = 2;
val runBlock4 = run {
    label: for(;;){
        break label;
    }
}
