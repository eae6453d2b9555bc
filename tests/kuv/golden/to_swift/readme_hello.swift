// A small plugin module written in the dialect.
import ./logger;
enum Level {
    Debug,
    Info = 10,
    KUVError = 20
}
protocol Greeting {
    var name: String;
    var times?: NSNumber;
}
typealias Callback = (_ message: String) -> Void;
class Greeter {
    private var count: NSNumber = 0;
    static var prefix: String = "Hello";
    init(private logger: Logger){}
    var total: NSNumber{
        get{
            return self.count;
        }
    }
    func greet(_ greeting: Greeting, _ done: Callback) -> String {
        var times = greeting.times ?? 1;
        var text = "";
        do {
            var i = 0;
            while(i < times){
                text += """
\(Greeter.prefix), \(greeting.name)!
""";
                self.count++;
                i++;
            }
        }
        if (self.count > 100) {
            self.logger.log(Level.KUVError, "too many greetings");
        }
         else {
            if (self.count > 10) {
                self.logger.log(Level.Info, "greeted " + self.count + " times");
            }
        }
        done(text);
        return text;
    }
}
func makeGreeter(_ logger: Logger) -> Greeter {
    return Greeter(logger);
}
var names: [String] = [
    "Ada",
    "Grace"
];
names.forEach({
(name) in
return console.log(name.length);
});
