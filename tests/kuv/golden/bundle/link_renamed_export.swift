func hidden() -> NSNumber {
    return 1;
}
console.log(hidden());
