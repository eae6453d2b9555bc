class Q {
  #x: number = 1;
  #m(): void {}
  get #g(): number { return 1; }
  static {
    a;
  }
  [k: string]: number;
  ;
}
