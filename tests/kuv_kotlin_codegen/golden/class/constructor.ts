class C extends B {
  constructor(private readonly a: number, b: string, public c: Int = 1) {
    super(b);
  }
}
class D { private constructor() {} }
