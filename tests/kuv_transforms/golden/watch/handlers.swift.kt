this.`$watch`("value", fun(__newValue, __oldValue){
    var newValue = KUViOS.convertString(__newValue);
    var oldValue = KUViOS.convertString(__oldValue);
    log(newValue, oldValue);
}
);
this.`$watch`("count", fun(__n, o) {
    var n = KUViOS.convertNumber(__n);
    log(n, o);
}
);
state.`$watch`("flag", fun(a, __b){
    var b = KUViOS.convertBool(__b);
}
);
