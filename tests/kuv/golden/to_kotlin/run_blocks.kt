// Top-level blocks and labelled statements are numbered with one counter.
package io.kuv.demo;
val runBlock1 = run {
    start();
}
val limit: Number = 3;
val runBlock2 = outer: for(var i = 0; i < limit; i++){
    if (i == 1) break outer;
}
val runBlock3 = run {
    finish(limit);
}
fun inner(): Unit {
    {
        nested();
    }
}
