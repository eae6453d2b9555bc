class PanelViewComponent : KUVContainer<UIView> {
    var title: String = "";
    func collapse(_ animated: Bool) {}
    static func vn_export_method_0() -> String {
        return "collapse:";
    }
}
