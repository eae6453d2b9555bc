switch (x) {
  case 1:
    switch (y) {
      case 2:
      case 3:
        a();
        break;
    }
    break;
  default:
    b();
}
