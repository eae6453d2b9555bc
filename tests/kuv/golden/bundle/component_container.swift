class Component : KUVContainer<UIView> {
    var count = 1;
}
