val x = 1;
fun f(): Unit {}
open class C {
}
