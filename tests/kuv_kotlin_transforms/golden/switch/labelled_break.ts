outer: for (;;) {
  switch (x) {
    case 1:
      a();
      break outer;
    case 2:
      b();
      break;
  }
}
