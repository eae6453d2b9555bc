open class KuvPluginComponent : KUVComponent<UIView> {
    open var label = "slot";
}
