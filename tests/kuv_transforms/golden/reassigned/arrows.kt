fun outer(x: Number) {
    var x = x;
    val g = fun(){
        x = 1;
    }
    ;
}
val expressionBody = fun(x: Number)x = 1;
val blockBody = fun(x: Number){
    var x = x;
    x = 1;
}
;
val method = object : KUVJSONObject() {
    m (x: Number) {
        var x = x;
        x++;
    }
};
