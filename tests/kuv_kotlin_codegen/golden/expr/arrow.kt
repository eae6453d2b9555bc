fun(x)x;
fun(a, b){
    return a;
}
;
suspend fun(x){
    x.await();
}
;
fun()1;
