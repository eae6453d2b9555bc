function withDefault(a: number = 1) {
  a = 2;
}
function rest(...items: number[]) {
  items = [];
}
function pattern({ a }: Options) {
  a = 1;
}
class Counter {
  constructor(private n: number, m: number = 0) {
    n = 0;
    m += 1;
  }
  set(v: number) {
    v *= 2;
  }
}
