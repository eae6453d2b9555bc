//     <slot name="body"></slot>
open class PanelViewComponent : KUVContainer<UIView> {
    open var title: String = "";
    open fun collapse(animated: Boolean) {}
    open fun vn_export_method_0(): String {
        return "collapse:";
    }
}
