function f(a: number, b: number): number {
  b = a + 1;
  a = 2;
  return a + b;
}
function untouched(a: number): number {
  return a;
}
function noParams() {
  let x = 1;
  x = 2;
}
