export const a: number = 1;
export function f(): void {}
@TypeAlias
export class A {
  x: boolean;
  y: string;
  z?: number;
}
export class B {
  x: boolean;
}
