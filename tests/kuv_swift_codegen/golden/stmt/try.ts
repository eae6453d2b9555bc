try {
  a();
} catch (e) {
  b();
}
try {
  a();
} catch {
  b();
} finally {
  c();
}
try {} finally {}
