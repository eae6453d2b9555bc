switch (x) {
  case 1:
    a();
  case 2:
    b();
  case 3:
    c();
    break;
  case 4:
    d();
}
