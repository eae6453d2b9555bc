foo((a, b) => a + b);
foo(() => x);
foo(() => {
  bar();
});
foo((a) => {
  bar(a);
  baz();
});
const g = (a) => a;
const h = async (a: number): number => {
  return a;
};
foo(function (a: number): void {});
