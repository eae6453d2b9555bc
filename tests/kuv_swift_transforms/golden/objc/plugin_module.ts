class Foo {
  name: string = "";
  private secret: number = 0;
  #hidden: number = 1;
  constructor() {}
  run(): void {}
  protected check(): void {}
}
export { Foo };
function bar(x: number): string { return x.toString(); }
