async function load(): Promise<string> { return ""; }
@MainActor
async function withDecorator(): Promise<void> {}
function plain(): void {}
class Store {
  async fetch(): Promise<number> { return 1; }
  get size(): number { return 0; }
}
const arrow = async () => { await x; };
const expr = async function (): Promise<void> {
  const inner = async function (): Promise<void> {};
};
const o = { async m(): Promise<void> {} };
