interface I {
  m(): void;
}
class Outer implements I {
  m(): void {}
  inner = class implements I {
    m(): void {}
  };
}
class Free {
  m(): void {}
}
