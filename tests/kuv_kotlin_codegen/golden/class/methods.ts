class M extends B {
  m(a: number): void {}
  private p() {}
  override o() {}
  public q() {}
  protected r() {}
  get g(): number { return 1 }
  set s(v: number) {}
  *gen() {}
}
abstract class N { abstract z(): void; }
