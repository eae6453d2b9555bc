let a: string | null = null;
let b: string | number | null = null;
let c: Array<string | null> = [];
function f(cb: () => Foo | null): Foo | null {
  return cb();
}
