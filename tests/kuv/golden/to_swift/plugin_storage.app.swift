// A storage plugin: the module a plugin author writes, compiled for iOS.
import io.kuv.runtime;
enum Mode {
    Read,
    Write = 2
}
enum Scope {
    App = "app",
    User = "user"
}
typealias Entry = {
    var key: String;
    var value: String;
    var savedAt: Date;
};
typealias Done = (_ error: KUVError?, _ count: NSNumber) -> Void;
class StorageError : KUVError {
    init(_ message: String){
        super.init(message);
    }
}
class Storage {
    private var entries: Map<String, Entry> = Map();
    private var seen: KUVSet = KUVSet();
    static var pattern: KUVRegExp = KUVRegExp("^[a-z][a-z0-9_]*$", "i");
    func save(_ key: String, _ value: String) -> Bool {
        if (!Storage.pattern.test(key)) {
            throw StorageError("bad key: " + key);
        }
        var entry: Entry = KUVJSONObject([
            "key": key,
            "value": value,
            "savedAt": Date.init()
        ]);
        self.entries.set(key, entry);
        self.seen.add(key);
        return true;
    }
    @available(iOS 13.0.0, *)
    func load(_ key: String) async -> String? {
        var entry = self.entries.get(key);
        return entry == nil ? nil : entry.value;
    }
    func keys(_ mode: Mode) -> [String] {
        var out: [String] = [];
        for key in self.seen{
            if (mode == Mode.Read) {
                out.push(key);
            }
        }
        do {
            var i = 0;
            while(i < out.length){
                out[i] = out[i].toUpperCase();
                i++;
            }
        }
        return out;
    }
}
var shared = Storage();
func clear(_ done: Done) -> Void {
    var count = 0;
    do {
        count = shared.keys(Mode.Read).length;
        done(nil, count);
    }
     catch let e {
        done(KUVError("clear failed"), count);
    }
}
@available(iOS 13.0.0, *)
func fetchEntry(_ key: String, _ callback: KUVCallback) async -> Bool {
    var value = await shared.load(key);
    callback(value);
    return value != nil;
}
