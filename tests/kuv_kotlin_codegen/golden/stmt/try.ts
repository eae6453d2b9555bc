try {
  debugger;
} catch {
} finally {
  debugger;
}
try {
} catch {
  debugger;
}
