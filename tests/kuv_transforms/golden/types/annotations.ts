let a: Array<string> = [];
function f(xs: Array<Item>): Array<Array<number>> {
  return new Array<Array<number>>();
}
const y = x as Array<number>;
let ok = Array.isArray(y);
let t: string[] = [];
