for (const k in o) {
  a(k);
}
for (k in o) a();
for (const v of list) {
  a(v);
}
for (const [a, b] of pairs) {}
