new Foo(1, 2);
new Foo;
new Foo();
new Foo.Bar(1);
(new Foo).a;
new Foo().a;
new Foo<T>(a);
