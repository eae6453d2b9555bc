run {
    var i = 0;
    while(i < n){
        if (skip(i)) {
            i++;
            continue;
        }
        f(i);
        i++;
    }
}
run {
    var i = 0;
    while(i < n){
        when (i) {
            1 -> 
                i++;
                continue;
            else -> 
                f(i);
        }
        i++;
    }
}
run {
    var i = 0;
    while(i < n){
        while(more()){
            if (done()) continue;
        }
        for (val x of xs){
            continue;
        }
        g(fun(){
            while(true){
                continue;
            }
        }
        );
        i++;
    }
}
