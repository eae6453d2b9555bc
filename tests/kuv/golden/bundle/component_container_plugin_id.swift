class KuvDemoComponent : KUVContainer<UIView> {
    var count = 1;
}
