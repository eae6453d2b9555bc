outer: for(;;){
    break outer;
}
run {
    a;
}
