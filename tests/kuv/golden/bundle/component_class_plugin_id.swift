class KuvDemoComponent : KUVComponent<UIView> {
    var count = 1;
}
