class A {
  constructor(a: number, public b: string, private readonly c: number = 1) {
    super();
  }
}
class B extends A {
  constructor() {
    super(1);
  }
}
