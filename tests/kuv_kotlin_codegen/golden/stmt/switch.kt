when (a) {
    b,
    c -> 
        d;
    else -> 
        e;
}
when (a) {
}
