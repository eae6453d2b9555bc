this.`$watch`("a", fun(__n, __o){
    var n = __n as Number;
    var o = __o as NSNumber;
}
);
this.`$watch`("b", fun(__n, __o){
    var n = __n as Array<String>;
    var o = __o as MutableList<String>;
}
);
this.`$watch`("c", fun(__n, __o){
    var n = __n as Boolean;
    var o = __o as String;
}
);
this.`$watch`("d", fun(__n, __o){
    var n = __n as Double;
    var o = __o as Float;
}
);
this.`$watch`("e", fun(__n, __o){
    var n = __n as Int;
    var o = __o as ns.Int;
}
);
this.`$watch`("f", fun(__n, __o){
    var n = __n as Options;
    var o = __o as String | null;
}
);
