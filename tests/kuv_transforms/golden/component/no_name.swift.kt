val label = "x";
open class KuvPluginComponent : KUVComponent<UIView> {
    override fun mounted() {}
}
