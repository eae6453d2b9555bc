class MyButton2Component : KUVComponent<UIView> {
    var size_2x: NSNumber = 2;
    var labelText2: String?;
    func tap2(_ times: NSNumber) {}
    static func vn_export_method_0() -> String {
        return "tap2:";
    }
}
