class A {
  get v(): number {
    return 1;
  }
  v = 2;
}
class C {
  u;
  set u([a]: number[]) {
  }
}
class D {
  static get count(): number {
    return 0;
  }
  get ['x'](): number {
    return 1;
  }
}
