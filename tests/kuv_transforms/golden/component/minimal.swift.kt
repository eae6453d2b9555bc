open class MyButtonComponent : KUVComponent<UIView> {
}
