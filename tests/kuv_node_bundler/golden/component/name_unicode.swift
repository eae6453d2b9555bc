class ΟδοςMapComponent : KUVComponent<UIView> {
    var 中文标题: String = "路";
    var straßeName: String?;
    override func __$$init() {
        self.__$$watch("中文标题", {
        (__value) in
        var value = KUViOS.convertString(__value);
        console.log(value);
        });
    }
}
