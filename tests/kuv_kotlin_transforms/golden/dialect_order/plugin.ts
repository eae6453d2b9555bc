type Handler = (value: string) => void;
class Store {
  private items: string[] = [];
  get size(): number {
    return this.items.length;
  }
  set size(n: number) {
    this.items.length = n;
  }
  find(name: string) {
    for (let i = 0; i < this.items.length; i++) {
      if (this.items[i] != name) continue;
      return { index: i, name } as Found;
    }
    return { index: -1, name };
  }
  async load(path: string, retries: number = 3) {
    while (retries > 0) {
      retries--;
    }
    const parse = (text: string) => JSON.parse(text);
    return { path };
  }
}
export function count(obj: Options, limit: number) {
  let total = 0;
  for (const key in obj) {
    total++;
  }
  for (;;) {
    if (total >= limit) break;
    limit = limit - 1;
  }
  return { total, limit };
}
this.$watch('size', (n: number, o: number) => {
  n = n * 2;
  log({ n, o });
});
