p.await();
(a + b).await();
a.await() + b;
f(x).y.await();
