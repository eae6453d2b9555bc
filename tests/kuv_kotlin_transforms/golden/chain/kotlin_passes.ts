interface Shape {
  area(): number;
  make(): Shape;
}
class Square extends Base implements Shape {
  static unit: number = 1;
  side: number = 0;
  helper = class {
    x: number = 1;
  };
  constructor(side: number) {
    super(side);
    this.side = side;
  }
  area(): number {
    return this.side > 0 ? this.side * this.side : ~this.side;
  }
  static make(): Shape {
    return new Square(1);
  }
  async load(): Promise<string> {
    try {
      return await fetch();
    } catch (e) {
      return "";
    }
  }
}
const s = new Square(2);
switch (s.area()) {
  case 1:
    log("one");
  case 2:
    log("small");
    break;
  default:
    log("big");
}
log(s.area() > 3 ? "big" : "small");
