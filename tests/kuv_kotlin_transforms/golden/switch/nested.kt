when (x) {
    1 -> 
        when (y) {
            2, 3 -> 
                a();
        }
    else -> 
        b();
}
