open class Outer {
    open inner class foo {
        open inner class bar {
            open var x: Number = 1;
        }
    }
    open inner class Kept {
    }
    open var "str" = open class {
    };
    open var [key] = open class {
    };
    open var plain: Number = 1;
}
fun f(): Unit {
    val o = (open class {
        open inner class inner {
        }
    })();
}
