run {
    var i = 0;
    outer: while(i < n){
        run {
            var j = 0;
            while(j < n){
                if (j > i) {
                    i++;
                    continue outer;
                }
                if (j == i) break outer;
                j++;
            }
        }
        i++;
    }
}
again: while(i < n){
    i++;
    continue again;
    i++;
}
