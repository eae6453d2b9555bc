class A {}
class B extends C {}
class D implements E, F {}
class G extends H<number> implements I<string>, J {}
class K<T> {}
