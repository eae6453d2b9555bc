function f<T extends Base = Default, U, V>(): void {}
class C<T> {}
