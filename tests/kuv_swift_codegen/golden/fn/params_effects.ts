function f(): void {}
function g(@argumentLabel("with") a: string, @argumentLabel("") b: number, c: number): void {}
function h(@escaping cb: () => void): void {}
async function i(): void {}
@throws
async function j(): number {
  return 1;
}
function k(@argumentLabel() a: number, @argumentLabel("x", "y") b: number, @argumentLabel(1) c: number): void {}
function l<T, U extends T>(a: T): U {}
