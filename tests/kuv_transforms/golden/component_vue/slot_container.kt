//     <slot name="body"></slot>
open class PanelViewComponent : KUVContainer<View> {
    constructor(instance: ZelvoSDKInstance | null, parent: AbsVContainer<*> | null, componentData: AbsComponentData<*> | null) : super(instance, parent, componentData) ;
    open var title: String = "";
    @JSMethod(uiThread = false)
    open fun collapse() {
        console.log("android");
    }
    @VNComponentProp(name = "title")
    open fun componentSetTitle(value: String) {
        this.title = value;
        this.`$componentWatchDispatch`("title", value);
    }
}
