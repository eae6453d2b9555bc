const add = (a: number, b: number) => a + b;
const make = () => ({ a: 1 });
const curry = (x: number) => (y: number) => x + y;
const block = () => {
  f();
};
class K {
  handler = (e: Event) => e.target;
}
g((x: number) => x * 2);
function withDefault(cb: () => number = () => 1) {
}
