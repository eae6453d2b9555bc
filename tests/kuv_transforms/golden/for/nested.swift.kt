{
    var i = 0;
    while(i < n){
        {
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
        {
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
        {
            var k = 0;
            while(k < 2){
                g(k);
                k++;
            }
        }
    }
}
