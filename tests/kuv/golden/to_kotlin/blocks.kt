// Blocks that stand as statements run: at the top level, in functions, in
// switch cases and under labels.
package io.kuv.demo;
val runBlock1 = run {
    start();
}
val limit: Number = 3;
fun nested(): Unit {
    run {
        a();
        run {
            b();
        }
    }
    c();
}
fun cases(n: Number): Unit {
    when (n) {
        1 -> 
            {
                one();
            }
        2 -> 
            {
                run {
                    two();
                }
                three();
            }
        3 -> 
            {
                four();
                run {
                    five();
                }
            }
        else -> 
            {
                other();
            }
    }
}
fun labelled(): Unit {
    done: run {
        a();
    }
}
val runBlock2 = run {
    start();
    run {
        inner(limit);
    }
}
