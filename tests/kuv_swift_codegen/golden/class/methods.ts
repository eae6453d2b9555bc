class A {
  m(): void {}
  public static async s(a: number): number {
    return a;
  }
  @throws
  async t(): void {}
  get x(): number {
    return 1;
  }
  set x(v: number) {}
  static *g(): void {}
  static ["k"](): void {}
  protected p(): void {}
  private q(): void {}
  override o(): void {}
  @Foo
  d(): void {}
}
