switch (a) {
  case b:
  case c:
    d;
  default:
    e;
}
switch (a) {
}
