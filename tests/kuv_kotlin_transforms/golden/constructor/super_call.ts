class A extends B {
  constructor(x: number) {
    super(x);
    this.x = x;
    if (x > 0) {
      super(1);
    }
  }
}
class Twice extends B {
  constructor() {
    super(1);
    this.y = 2;
    super(2);
  }
}
class NoSuper {
  constructor() {
    this.z = 1;
  }
}
