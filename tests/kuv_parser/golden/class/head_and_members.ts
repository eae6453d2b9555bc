class A<T> extends B<T> implements I, J<T> {
  [key: string]: number
  constructor(private readonly a: number, b: number = 1) { super() }
  get v(): number { return this.a }
  set v(x: number) {}
  static async *gen() {}
  #p = 1
  declare: number
  static() {}
}
