fun f(x: Number): Unit {
    done: run {
        a();
    }
    run {
        b();
    }
    outer: for(;;){
        break outer;
    }
    when (x) {
        1 -> 
            {
                run {
                    one();
                }
                two();
                run {
                    three();
                }
            }
        2 -> 
            {
                two();
                run {
                    three();
                }
            }
        else -> 
            {
                four();
            }
    }
}
