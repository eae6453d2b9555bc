const o = {
  a,
  b: 2,
  async load(x: number): Promise<number> { return x; },
  [k](): void {},
  get x(): number { return 1; },
  set x(v: number) {},
  m(): object { return { inner }; },
};
