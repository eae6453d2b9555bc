open class A : B, I, J {
}
abstract class C<T, U : V = W> : D<T> {
}
open class E<T> : I<T> {
}
open class F {
}
