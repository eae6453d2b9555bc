@Foo( a = 1, b = 2 )
class A {
}
@Foo()
class B {
}
@Foo()
class C {
}
@Foo( a =  b = 1  ,  c = 2 )
class D {
}
