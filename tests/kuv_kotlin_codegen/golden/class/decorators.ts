@Component({ a: 1 })
class D {
  @Prop x: number;
  @throws m() {}
  @Other(1) n() {}
}
