import { Point as P } from "geometry";
type Options = { size: number };
class Foo {
  run(): void {
    if (ok) go();
  }
}
export { Foo };
function bar(o: Options): void {
  const p = { o };
}
