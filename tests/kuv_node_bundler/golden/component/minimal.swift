class MyButtonComponent : KUVComponent<UIView> {
}
