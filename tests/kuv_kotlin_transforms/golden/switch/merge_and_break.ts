switch (x) {
  case 1:
  case 2:
    a();
    break;
  case 3:
    break;
  case 4:
    b();
    c();
    break;
  case 5: {
    d();
    break;
  }
  case 6:
  case 7:
}
