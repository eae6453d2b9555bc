func platform() -> String {
    return iosName();
}
