this.`$watch`("a", fun(__n, __o){
    var n = KUViOS.convertNumber(__n);
    var o = KUViOS.convertNumber(__o);
}
);
this.`$watch`("b", fun(__n, __o){
    var n = __n as Array<String>;
    var o = KUViOS.convertArray(__o);
}
);
this.`$watch`("c", fun(__n, __o){
    var n = KUViOS.convertBool(__n);
    var o = KUViOS.convertString(__o);
}
);
this.`$watch`("d", fun(__n, __o){
    var n = KUViOS.convertDouble(__n);
    var o = KUViOS.convertFloat(__o);
}
);
this.`$watch`("e", fun(__n, __o){
    var n = KUViOS.convertInt(__n);
    var o = __o as ns.Int;
}
);
this.`$watch`("f", fun(__n, __o){
    var n = __n as Options;
    var o = __o as String | null;
}
);
