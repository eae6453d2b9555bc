func used() -> String {
    return "used";
}
console.log(used());
