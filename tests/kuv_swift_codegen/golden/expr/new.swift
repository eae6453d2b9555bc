Foo(1, 2);
Foo();
Foo();
Foo.Bar(1);
(Foo()).a;
Foo().a;
Foo<T>(a);
