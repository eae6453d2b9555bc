this.`$watch`("value", fun(__newValue, __oldValue){
    var newValue = __newValue as String;
    var oldValue = __oldValue as String;
    log(newValue, oldValue);
}
);
this.`$watch`("count", fun(__n, o) {
    var n = __n as Number;
    log(n, o);
}
);
state.`$watch`("flag", fun(a, __b){
    var b = __b as Boolean;
}
);
