// Not a plugin: the type aliases stay aliases (compare plugin_types).
package io.kuv.demo;
typealias Options = {
    var name: String;
    var parent: Options?;
    var onDone: (ok: Boolean) -> Unit;
};
typealias Callback = (value: String) -> Unit;
fun defaults(name: String): Options {
    return object : Options() {
        override var name = name
        override var parent = null
    };
}
