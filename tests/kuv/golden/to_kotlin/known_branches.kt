val runBlock1 = run {
    if (false) {
        f();
    }
     else {
        g();
    }
    while(0){
        var i = 0;
    }
    console.log(i);
    when (2) {
        1 -> 
            a();
        2 -> 
            b();
    }
}
