class Outer {
  make() {
    const made = class Inner {
      get n(): number {
        return 1;
      }
    };
  }
}
