class A extends B {
  constructor() {
    super(a);
    super.foo();
    super["x"];
  }
}
