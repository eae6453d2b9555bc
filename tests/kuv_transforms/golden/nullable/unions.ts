let a: string | null = null;
let b: null | Foo = null;
let c: string | number | null = null;
function f(x: Foo | null): Foo | null {
  return x;
}
let cb: () => string | null;
interface I {
  a: string | null;
}
