(a);
(a, b);
f(a, b);
f(a, b);
