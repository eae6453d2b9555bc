// the class
class A {
  // lead a
  a: Int; // trail a
  /* before m */ m(x: Int /* x */, y: Int): void {} // after m
  // before end
}
interface I {
  // lead p
  p: Int; // trail p
  q(): void;
}
type T = /* t */ Int;
function f</* T */ T>(a: T /* a */): void {}
interface J {
  a: Int;
  // end of J
}
class E {
  // only
}
