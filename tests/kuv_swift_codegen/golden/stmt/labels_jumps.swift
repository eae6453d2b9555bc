outer: while(a){
    break outer;
    continue outer;
    break;
    continue;
}
