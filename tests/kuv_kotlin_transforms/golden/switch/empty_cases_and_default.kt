when (x) {
    1, 2 -> 
        {
            a();
            b();
        }
    3 -> 
        b();
    4 -> 
        c();
    else -> 
        c();
}
when (y) {
    else -> 
        {}
    1, 2 -> 
        d();
}
when (z) {
    else -> 
        {}
}
