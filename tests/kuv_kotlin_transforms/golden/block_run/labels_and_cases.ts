function f(x: number): void {
  done: {
    a();
  }
  run: {
    b();
  }
  outer: for (;;) {
    break outer;
  }
  switch (x) {
    case 1: {
      one();
    }
    case 2:
      two();
      {
        three();
      }
      break;
    default:
      {
        four();
      }
  }
}
