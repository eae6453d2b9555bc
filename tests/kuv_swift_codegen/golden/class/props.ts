class A {
  a: number;
  b?: string = "x";
  static c = 1;
  d = (1, 2);
  @Prop
  e: number;
  public f: boolean = true;
}
