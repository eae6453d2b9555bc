function f(): void {
  switch (x) {
    case 1:
    case 2:
      a();
      break;
    case 3:
      b();
    case 4:
      return;
    case 5:
      throw e;
    default:
      c();
    case 6:
      d();
  }
  switch (y) {}
  switch (z) {
    case "a":
      a();
  }
}
