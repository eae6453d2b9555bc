func double(_ x: NSNumber) {
    return x * 2;
}
@available(iOS 13.0.0, *)
func load(_ url: String) async -> String {
    return fetchText(url);
}
