run {
    var i = 0;
    while(i < n){
        run {
            var j = 0;
            while(j < i){
                f(i, j);
                j++;
            }
        }
        i++;
    }
}
fun inFunction() {
    val run = fun(){
        run {
            var k = 0;
            while(k < 2){
                g(k);
                k++;
            }
        }
    }
    ;
}
open class Looper {
    open fun loop() {
        run {
            var k = 0;
            while(k < 2){
                g(k);
                k++;
            }
        }
    }
}
