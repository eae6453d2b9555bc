do {
    var x = f();
    g(x);
}
var y = 1;
outer: while(true){
    break outer;
}
