class Foo {
  async load(): Promise<string> { return ""; }
}
export { Foo };
async function bar(x: number): Promise<number> { return x; }
