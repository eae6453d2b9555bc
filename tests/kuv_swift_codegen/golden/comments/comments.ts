// leading
const a = 1; // trailing
/* block */ const b = 2;
function f(): void {
  // inside
  g();
  // before close
}
const c = /* inline */ 3;
const d = {
  a: 1, // after a
};
switch (x) {
  // case comment
  case 1:
    a();
}
// at end
