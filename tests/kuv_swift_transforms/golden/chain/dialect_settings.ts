const make = () => { return { ok: true }; };
function loop(n: number): void {
  for (let i = 0; i < n; i++) {
    if (i % 2 == 0) continue;
    flags |= i << 1;
  }
}
class Box {
  #value: number | null = null;
  get value(): number | null { return this.#value; }
  set value(v: number | null) { this.#value = v; }
}
this.$watch("count", (next: number, prev: number) => { $emit(next); });
