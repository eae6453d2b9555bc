open class Button : KUVComponent {
    open fun __$$init(): Unit {
        this.__$$watch("label", fun(__$$new: String){
            val a$b = "\$x";
        }
        );
    }
}
var t: `$Type` = __$$value;
