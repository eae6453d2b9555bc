// Top-level blocks and labelled statements are numbered with one counter.
package io.kuv.demo;
val runBlock1 = run {
    {
        start();
    }
}
val limit: Number = 3;
val runBlock2 = run {
    run {
        var i = 0;
        outer: while(i < limit){
            if (i == 1) break outer;
            i++;
        }
    }
    {
        finish(limit);
    }
}
fun inner(): Unit {
    {
        nested();
    }
}
