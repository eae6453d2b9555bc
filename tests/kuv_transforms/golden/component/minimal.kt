open class MyButtonComponent : KUVComponent<View> {
    constructor(instance: ZelvoSDKInstance | null, parent: AbsVContainer<*> | null, componentData: AbsComponentData<*> | null) : super(instance, parent, componentData) ;
}
