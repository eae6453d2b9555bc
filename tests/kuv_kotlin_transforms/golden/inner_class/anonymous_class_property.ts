class Outer {
  foo = class {
    bar = class {
      x: number = 1;
    };
  };
  named = class Kept {};
  "str" = class {};
  [key] = class {};
  plain: number = 1;
}
function f(): void {
  const o = new (class {
    inner = class {};
  })();
}
