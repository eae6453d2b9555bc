for (let i = 0; i < n; i++) {
  f(i);
}
for (;;) g();
for (i = 0; i < 3;) {
  h(i);
}
for (; i < 3; i++) k();
