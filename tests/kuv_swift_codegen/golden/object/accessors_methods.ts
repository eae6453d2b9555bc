const o = {
  get x(): number {
    return 1;
  },
  set x(v: number) {},
  m(a: number): void {},
  *g(): void {},
};
