// A small plugin module written in the dialect.
package io.kuv.demo;
import ./logger.Logger;
enum class Level(override val value: Int) : KUVEnumInt {
    Debug(0),
    Info(10),
    Error(20)
}
interface Greeting {
    var name: String;
    var times?: Number;
}
typealias Callback = (message: String) -> Unit;
open class Greeter {
    private var count: Number = 0;
    constructor(private logger: Logger){}
    open var total: Number
        get(): Number {
            return this.count;
        }
    open fun greet(greeting: Greeting, done: Callback): String {
        val times = greeting.times ?? 1;
        var text = "";
        run {
            var i = 0;
            while(i < times){
                text += """${Greeter.prefix}, ${greeting.name}!""";
                this.count++;
                i++;
            }
        }
        if (this.count > 100) {
            this.logger.log(Level.Error, "too many greetings");
        }
         else if (this.count > 10) {
            this.logger.log(Level.Info, "greeted " + this.count + " times");
        }
        done(text);
        return text;
    }
    companion object {
        val prefix: String = "Hello";
    }
}
fun makeGreeter(logger: Logger): Greeter {
    return Greeter(logger);
}
val names: MutableList<String> = mutableListOf(
    "Ada",
    "Grace"
);
val runBlock1 = run {
    names.forEach(fun(name){
        return console.log(name.length);
    }
    );
}
