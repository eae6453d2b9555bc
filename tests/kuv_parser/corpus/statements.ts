// Statements, functions and classes between the declarations.
"use strict";
import { source } from "./source";

let a = 1, b: number = 2;
const [c, d] = [3, 4];
const { e, f: g = 5 } = { e: 6, f: 7 };
var h: string | undefined;
;
{
  let inner = a + b;
}
if (a < b) a++; else if (a > b) b--; else { a = b; }
for (let i = 0; i < 10; i++) continue;
for (const key in source) if (!key) break;
for (const value of [1, 2, 3]) h = String(value);
for (;;) { break; }
while (a < 100) a *= 2;
do { b += 1; } while (b < 10)
outer: for (const x of [1]) { inner: while (true) { if (x) continue outer; break inner; } }
switch (a) {
  case 1:
  case 2: b = 0; break;
  default: b = 1;
}
try { risky(); } catch (error) { report(error); } finally { done(); }
try { risky(); } catch { ignore(); }
throw new Error("never");
debugger;
function plain(x: number, y: string = "y"): string { return y + x; }
function* generator(): Generator<number> { yield 1; yield* [2, 3]; }
async function waiting(): Promise<number> { const v = await Promise.resolve(1); return v; }
const arrow = (x: number): number => x + 1;
const asyncArrow = async (x: number): Promise<number> => x;
const generic = <T,>(x: T): T => x;
class Point {
  static origin: Point = new Point(0, 0);
  #secret: number = 0;
  private readonly label: string = "p";
  constructor(public x: number, protected y: number) {}
  get length(): number { return Math.sqrt(this.x * this.x + this.y * this.y); }
  set length(value: number) {}
  static { Point.origin = new Point(1, 1); }
  move(dx: number): Point { return new Point(this.x + dx, this.y); }
  [Symbol.iterator](): Iterator<number> { return [this.x, this.y][Symbol.iterator](); }
}
class Point3 extends Point implements Shape {
  override move(dx: number): Point3 { return this; }
}
const instance = new Point3(1, 2) as Point;
const checked = instance satisfies Point;
const nonNull = h!;
label: { break label; }
