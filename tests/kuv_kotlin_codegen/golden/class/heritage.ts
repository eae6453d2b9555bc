class A extends B implements I, J {}
abstract class C<T, U extends V = W> extends D<T> {}
class E<T> implements I<T> {}
class F {}
