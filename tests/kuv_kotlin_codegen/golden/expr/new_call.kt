Foo();
Foo();
a.B().c;
Foo(1, 2);
x = Foo();
f(Foo(), a, ...b);
a.b.c(d)(e);
