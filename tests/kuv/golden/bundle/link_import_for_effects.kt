val runBlock1 = run {
    console.log("setup");
    console.log("main", 1);
}
