new Foo();
new Foo;
new a.B().c;
new Foo(1, 2);
x = new Foo;
f(new Foo, a, ...b);
a.b.c(d)(e);
