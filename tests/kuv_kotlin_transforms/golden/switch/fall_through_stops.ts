function f(x: number): number {
  while (true) {
    switch (x) {
      case 1:
        a();
      case 2:
        return 2;
      case 3:
        b();
      case 4:
        throw e;
      case 5:
        c();
      case 6:
        continue;
      case 7:
        d();
      default:
        g();
      case 8:
        h();
        break;
    }
  }
}
