function compound(a: number) {
  a += 1;
}
function increment(a: number) {
  a++;
}
function decrement(a: number) {
  --a;
}
function nested(a: number, y: number) {
  y = a = 1;
}
function inCall(a: number) {
  g(a = 3);
}
function destructured(a: number, b: number) {
  [a, b] = [b, a];
}
function member(a: Box) {
  a.value = 1;
  a.count++;
}
