val add = fun(a: Number, b: Number){
    return a + b;
}
;
val make = fun(){
    return (object : KUVJSONObject() {
        var a = 1
    });
}
;
val curry = fun(x: Number){
    return fun(y: Number){
        return x + y;
    }
    ;
}
;
val block = fun(){
    f();
}
;
open class K {
    open var handler = fun(e: Event){
        return e.target;
    }
    ;
}
g(fun(x: Number){
    return x * 2;
}
);
fun withDefault(cb: () -> Number = fun(){
    return 1;
}
) {}
