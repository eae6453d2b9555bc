outer: for(;;){
    when (x) {
        1 -> 
            {
                a();
                break outer;
            }
        2 -> 
            b();
    }
}
