class C {
  static count: number = 0;
  name: string = "";
  static make(): C {
    return new C();
  }
  constructor() {}
  greet(): void {}
  static #secret: number = 1;
  static {
    C.count = 1;
  }
  static #hidden(): void {}
}
class D {
  static inner = class {
    static deep: number = 1;
  };
}
