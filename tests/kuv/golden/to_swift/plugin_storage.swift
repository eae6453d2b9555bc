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
@objc(KUVEntry)
@objcMembers
class Entry : NSObject {
    public var key: String!;
    public var value: String!;
    public var savedAt: Date!;
}
typealias Done = (_ error: KUVError?, _ count: NSNumber) -> Void;
@objc
@objcMembers
class StorageError : KUVError {
    public init(_ message: String){
        super.init(message);
    }
}
@objc
@objcMembers
class Storage : NSObject {
    private var entries: Map<String, Entry> = Map();
    private var seen: KUVSet = KUVSet();
    public static var pattern: KUVRegExp = KUVRegExp("^[a-z][a-z0-9_]*$", "i");
    public func save(_ key: String, _ value: String) -> Bool {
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
    public func load(_ key: String) async -> String? {
        var entry = self.entries.get(key);
        return entry == nil ? nil : entry.value;
    }
    public func keys(_ mode: Mode) -> [String] {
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
@objc(KUVIndexSwift)
@objcMembers
class IndexSwift : NSObject {
    public static func s_clear(_ done: Done) -> Void {
        return clear(done);
    }
    @available(iOS 13.0.0, *)
    public static func s_fetchEntry(_ key: String, _ callback: KUVCallback) async -> Bool {
        return await fetchEntry(key, callback);
    }
}
