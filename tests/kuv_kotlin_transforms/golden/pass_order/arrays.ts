let a: Array<string> = [];
let b: string[] = [];
function f(xs: Array<Array<number>>): number[] {
  return new Array<number>();
}
