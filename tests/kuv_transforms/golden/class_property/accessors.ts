class A {
  get v(): number {
    return 1;
  }
  set v(x: number) {
  }
}
class B {
  private v: number = 0;
  get value(): number {
    return this.v;
  }
}
class C {
  v: string;
  set v(x: number) {
  }
}
