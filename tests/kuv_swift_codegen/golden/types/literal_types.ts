type A = "s" | 1 | true | false | 10n;
type B = `a${string}b`;
function f(): void {
  if (x) {
    type C = `p${number}`;
  }
}
