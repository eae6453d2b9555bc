func make() -> KUVJSONObject {
    return KUVJSONObject([
        "ok": true
    ]);
}
func loop(_ n: NSNumber) -> Void {
    do {
        var i = 0;
        while(i < n){
            if (i % 2 == 0) {
                i++;
                continue;
            }
            flags = flags | i << 1;
            i++;
        }
    }
}
class Box {
    #value: NSNumber? = nil;
    var value: NSNumber?{
        get{
            return self.#value;
        }
        set(v) {
            self.#value = v;
        }
    }
}
self.__$$watch("count", {
(__next, __prev) in
var next = KUViOS.convertNumber(__next);
var prev = KUViOS.convertNumber(__prev);
__$$emit(next);
});
