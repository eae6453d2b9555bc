// <slot name="footer"></slot>
open class CardListComponent : KUVContainer<View> {
    constructor(instance: ZelvoSDKInstance | null, parent: AbsVContainer<*> | null, componentData: AbsComponentData<*> | null) : super(instance, parent, componentData) ;
    @JSMethod(uiThread = false)
    open fun scrollTo(index: Number) {}
}
