class JsonValueComponent : KUVComponent<UIView> {
    var HTMLText: String = "";
    var rawJSON: Bool = false;
    func parseJSON(_ text: String) {}
    static func vn_export_method_0() -> String {
        return "parseJSON:";
    }
}
