do {
    var a = 1;
    use(a);
}
func f() -> Void {
    do {
        var b = 2;
        use(b);
    }
    do {}
}
switch(k){
    case 1:
        do {
            use(k);
        }
        break;
    default:
        do {
            other();
        }
}
