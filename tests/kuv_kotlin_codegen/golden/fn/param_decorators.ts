class X { m(@A @B a: number) {} }
class Y { constructor(@Inject() private a: number) {} }
