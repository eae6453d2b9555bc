interface Empty {}
interface I extends J, K<string> {
  a: string;
  b?: number;
  readonly c: boolean;
  m(a: string): void;
  n?(): number;
  (x: number): string;
  new (x: number): I;
  get g(): number;
  set s(v: number);
  [key: string]: any;
  readonly [i: number]: string;
  ["computed"]: number;
  [k](): void;
  <T>(x: T): T;
  p<T>(x: T): T;
}
let t: { a: string; m(): void };
let u: {};
