class Early implements Later {
  m(): void {}
  other(): void {}
  n: number = 1;
}
interface Later {
  m(): void;
  p: number;
  ["k"](): void;
}
interface Two {
  t(): void;
}
class Both implements Later, Two, Unknown {
  m(): void {}
  t(): void {}
  u(): void {}
  override_already(): void {}
  #m(): void {}
}
function make(): void {
  const c = class implements Two {
    t(): void {}
  };
}
