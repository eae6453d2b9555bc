// Type members, mapped types and type declarations.
interface Everything<T, in K, out V> extends Base<T>, Other.Nested<K> {
  (input: T): V;
  <U>(input: U): U;
  new (seed: number): Everything<T, K, V>;
  new <U>(seed: U): U;
  readonly [key: string]: unknown;
  [index: number]: V
  get size(): number;
  set size(value: number);
  readonly get frozen(): boolean;
  get optional?(): T;
  name: string,
  readonly id: number;
  nick?: string;
  "quoted-key": boolean;
  42: number;
  [Symbol.iterator](): Iterator<T>;
  method(a: number, b?: string, ...rest: boolean[]): void;
  generic<U extends T = T>(value: U): value is U;
  assertion(value: unknown): asserts value;
  destructure({ a, b }: Pair, [c, d]: Tuple): void;
  new: string;
  get: number;
  set(value: T): void;
  readonly: boolean;
  if: string;
  class(): void;
}
interface Empty {}
type Alias = string;
type Generic<T> = Array<T>;
type Union = "a" | "b" | "c";
type
Later = number;
type Literal = { a: string; b: number, c: boolean };
type Lines = {
  a: string
  b: number
};
type ReadonlyAll<T> = { readonly [K in keyof T]: T[K] };
type Mutable<T> = { -readonly [K in keyof T]-?: T[K] };
type Partial2<T> = { +readonly [K in keyof T]+?: T[K]; };
type Renamed<T> = { [K in keyof T as `get${Capitalize<K & string>}`]: () => T[K] };
type Keys<T> = { [K in keyof T] };
type Fn = { (x: number): string };
type Ctor = { new (x: number): object };
enum Color { Red, Green = "green", "Blue", }
enum Empty2 {}
const enum Bits { A = 1, B = A << 1, C = A | B }
enum Expr { X = Color.Red, Y = 1 + 2, Z = "z".length }
abstract class Animal {
  abstract speak(): string;
  move(distance: number): void {}
}
let type = 1, abstract = 2, declare = 3, global = 4, namespace = 5, module = 6;
type = abstract + declare + global + namespace + module;
declare = 5;
global.toString();
