export default class {
  call(cb: (n: number) => string): void {}
}
