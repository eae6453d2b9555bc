open class KuvPluginComponent : KUVComponent<View> {
    constructor(instance: ZelvoSDKInstance | null, parent: AbsVContainer<*> | null, componentData: AbsComponentData<*> | null) : super(instance, parent, componentData) ;
    open var label = "slot";
}
