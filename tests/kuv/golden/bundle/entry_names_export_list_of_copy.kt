fun make(): String {
    return "m";
}
val cached = make;
