outer: {
  if (x) break outer;
  use(x);
}
for (let i = 0; i < n; i++) {
  use(i);
}
if (ready) {
  start();
} else {
  wait();
}
while (more) {
  {
    step();
  }
}
try {
  risky();
} catch (e) {
  report(e);
}
