interface I {
  a(): void;
}
interface I {
  b(): void;
}
interface I {
  count: number;
}
class C implements I {
  a(): void {}
  b(): void {}
}
