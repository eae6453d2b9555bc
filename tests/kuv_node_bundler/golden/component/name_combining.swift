class ÉcranTactileComponent : KUVComponent<UIView> {
    var état: String = "prêt";
}
