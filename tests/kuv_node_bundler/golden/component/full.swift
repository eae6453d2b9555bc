import TextFormat;
var DEFAULT_COUNT = 1;
class TitleBarComponent : KUVComponent<TextView> {
    var title: String = "hello";
    var visible: Bool = false;
    var size: NSNumber?;
    var count = 0;
    var items: [String] = [];
    override func created() {
        self.count = DEFAULT_COUNT;
    }
    override func NVLoad() -> TextView {
        return TextView();
    }
    override func NVMeasure(width: NSNumber, height: NSNumber) -> KUVSize {
        return KUVSize(width, height);
    }
    func play(_ speed: NSNumber, _ loop: Bool) {
        self.count++;
    }
    @available(iOS 13.0.0, *)
    func reset() async -> Void {
        self.count = 0;
    }
    func stop() {}
    static func vn_export_method_0() -> String {
        return "play::";
    }
    static func vn_export_method_1() -> String {
        return "reset";
    }
    override func __$$init() {
        self.__$$watch("count", {
        (__newValue, __oldValue) in
        var newValue = KUViOS.convertNumber(__newValue);
        var oldValue = KUViOS.convertNumber(__oldValue);
        console.log(newValue, oldValue);
        });
        self.__$$watch("title", {
        (__value) in
        var value = KUViOS.convertString(__value);
        self.count = DEFAULT_COUNT;
        });
    }
}
