// <slot name="footer"></slot>
open class CardListComponent : KUVContainer<UIView> {
    open fun scrollTo(index: Number) {}
    open fun vn_export_method_0(): String {
        return "scrollTo:";
    }
}
