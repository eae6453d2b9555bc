class A {
  #a: number = 1;
  static #b: string;
  #m(): void {}
  get #g(): number {
    return this.#a;
  }
  static {
    init();
  }
  ;
  [key: string]: any;
}
