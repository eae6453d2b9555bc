@TypeAlias
class A {
  b: boolean;
  n: number;
  o?: string;
}
class B {
  b: boolean;
}
@throws
class C {}
