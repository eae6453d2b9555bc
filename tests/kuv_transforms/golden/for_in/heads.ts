for (const k in obj) {
  f(k);
}
for (var k in obj) f(k);
for (const [a, b] in obj) {
}
for (k in obj) {
}
for (const x of list) {
  for (var inner in x) g(inner);
}
