type Ob = {
  a: number;
  readonly b?: string;
  m(x: number): void;
  n?<T>(): T;
  (a: number): string;
  new (a: number): Foo;
  [k: string]: any;
  readonly [i: number]: string;
  get g(): number;
  set s(v: number);
};
type E = {};
interface I<T> extends A, B<T> {
  a: number;
  m(): void;
}
interface J {}
