class P {
  a: number = 1;
  private b: string = "x";
  public c = 1;
  protected readonly d: boolean;
  e?: string;
  static f: Int;
}
