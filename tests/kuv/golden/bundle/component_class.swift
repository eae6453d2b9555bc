class Component : KUVComponent<UIView> {
    var count = 1;
}
