val f = (fun(): Number {
    return 2;
}
)();
val runBlock1 = run {
    log((fun(){
        return f;
    }
    )());
}
