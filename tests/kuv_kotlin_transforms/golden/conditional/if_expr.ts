const a = x ? 1 : 2;
f(x ? y : z, 1);
const nested = a ? (b ? 1 : 2) : c ? 3 : 4;
const inTest = (a ? b : c) ? 1 : 2;
type T = A extends B ? C : D;
let typed: A extends B ? C : D = x ? y : z;
class K {
  m(): number {
    return x ? 1 : 2;
  }
}
