fun f(x: Number): Number {
    while(true){
        when (x) {
            1 -> 
                {
                    a();
                    return 2;
                }
            2 -> 
                return 2;
            3 -> 
                {
                    b();
                    throw e;
                }
            4 -> 
                throw e;
            5 -> 
                {
                    c();
                    continue;
                }
            6 -> 
                continue;
            7 -> 
                {
                    d();
                    g();
                }
            else -> 
                g();
            8 -> 
                h();
        }
    }
}
