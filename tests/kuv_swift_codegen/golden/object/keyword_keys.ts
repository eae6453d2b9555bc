const o = { default: 1, in: 2, "s": 3 };
const { default: d, "x": y } = o;
class A {
  default: number;
}
