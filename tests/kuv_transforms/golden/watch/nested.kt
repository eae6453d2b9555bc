this.`$watch`("outer", fun(__v){
    var v = __v as String;
    this.`$watch`("inner", fun(__w){
        var w = __w as Number;
    }
    );
}
);
