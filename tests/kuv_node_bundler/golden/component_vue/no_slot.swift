class KuvPluginComponent : KUVComponent<UIView> {
    var label = "slot";
}
