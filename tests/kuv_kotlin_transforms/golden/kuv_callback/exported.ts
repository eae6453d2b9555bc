export function run(cb: (x: number) => void, n: number, ctor: new () => Foo): void {}
function local(cb: () => void): void {}
export function optional(n: number, cb: (() => void) | null = null, after: () => void): void {}
export function stops(n: number = 1, cb: () => void): void {}
export function flipped(cb: null | ((s: string) => void) = null): void {}
export function notUnion(cb: (() => void) = null, after: () => void): void {}
export function threeWay(cb: (() => void) | null | undefined = null, after: () => void): void {}
export function rest(...cbs: Array<() => void>): void {}
export class Api {
  constructor(cb: () => void) {}
  call(cb: () => void): void {}
  static s(cb: () => void): void {}
  #p(cb: () => void): void {}
  prop: () => void = f;
}
class Hidden {
  call(cb: () => void): void {}
}
export default function (cb: () => void): void {}
