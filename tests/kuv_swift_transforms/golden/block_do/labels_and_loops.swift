outer: do {
    if (x) break outer;
    use(x);
}
do {
    var i = 0;
    while(i < n){
        use(i);
        i++;
    }
}
if (ready) {
    start();
}
 else {
    wait();
}
while(more){
    do {
        step();
    }
}
do {
    risky();
}
 catch let e {
    report(e);
}
