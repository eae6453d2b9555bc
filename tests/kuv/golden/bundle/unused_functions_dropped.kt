fun used(): String {
    return "used";
}
val runBlock1 = run {
    console.log(used());
}
