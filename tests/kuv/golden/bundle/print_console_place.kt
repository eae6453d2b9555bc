var x = 1;
val runBlock1 = run {
    console.log(x, " at a.kuv:2");
}
