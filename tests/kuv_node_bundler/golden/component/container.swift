class CardListComponent : KUVContainer<UIView> {
    func scrollTo(_ index: NSNumber) {}
    static func vn_export_method_0() -> String {
        return "scrollTo:";
    }
}
