try {
  a();
} catch (e) {
  b(e);
}
try {
  a();
} catch (e: Error) {
  b(e);
}
try {
  a();
} catch ({ message }) {
  b(message);
}
try {
  a();
} catch {
  b();
} finally {
  c();
}
function f(): void {
  try {
    a();
  } catch (inner) {
    try {
      b();
    } catch (deeper) {}
  }
}
