switch (x) {
  case 1:
  case 2:
    a();
  case 3:
    b();
    break;
  case 4:
  default:
    c();
    break;
}
switch (y) {
  case 1:
  default:
  case 2:
    d();
    break;
}
switch (z) {
  default:
    break;
}
