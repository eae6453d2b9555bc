function* g(): void {
  yield;
  yield a;
  yield* b;
  yield [a];
}
async function f(): void {
  await x;
}
import.meta;
function n(): void {
  new.target;
}
