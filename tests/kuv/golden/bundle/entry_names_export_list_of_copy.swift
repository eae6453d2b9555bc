func make() -> String {
    return "m";
}
var cached = make;
