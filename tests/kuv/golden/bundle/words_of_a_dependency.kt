fun flip(x: Number): Number {
    try {
        return x.inv();
    }
     catch (e1: Throwable) {
        return 0;
    }
}
val seen = Set<Number>();
val `when` = Date();
val runBlock1 = run {
    console.log(flip(1), seen, `when`);
}
