var label = "x";
class KuvPluginComponent : KUVComponent<UIView> {
    override func mounted() {}
}
