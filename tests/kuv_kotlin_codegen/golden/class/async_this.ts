class R {
  async m(): Promise<number> {
    const f = function (): number { return this.a; };
    class In { n(): number { return this.b; } }
    return this.c;
  }
  p(): R { return this; }
}
