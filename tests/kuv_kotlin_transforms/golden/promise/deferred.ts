class C {
  async m(): Promise<string> {
    return "";
  }
  async n(): Promise<Promise<string>> {
    return p;
  }
}
async function f(): Promise<void> {}
let list: Array<Promise<number>> = [];
let q: ns.Promise<number> = v;
let r: Promise = v;
