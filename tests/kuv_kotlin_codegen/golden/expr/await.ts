await p;
await (a + b);
await a + b;
await f(x).y;
