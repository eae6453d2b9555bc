func size() -> NSNumber {
    return 6;
}
console.log(3, "ab", 3, 2);
