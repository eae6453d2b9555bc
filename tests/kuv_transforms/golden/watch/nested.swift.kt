this.`$watch`("outer", fun(__v){
    var v = KUViOS.convertString(__v);
    this.`$watch`("inner", fun(__w){
        var w = KUViOS.convertNumber(__w);
    }
    );
}
);
