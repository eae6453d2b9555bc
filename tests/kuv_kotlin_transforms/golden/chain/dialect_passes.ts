import { KUVJSONObject } from "io.kuv.runtime";
export enum Level {
  Low,
  High = 5,
  Top,
}
export type Point = {
  x: number;
  names: Array<string>;
  onMove: (dx: number) => void;
};
function total(items: Array<number>, limit: number | null, step: number = 1) {
  let sum = 0;
  for (let i = 0; i < items.length; i++) {
    if (items[i] > 10) continue;
    sum += items[i];
  }
  for (const k in items) {
    step |= 1;
  }
  step <<= 2;
  return { sum, step };
}
const double = (n: number) => n * 2;
class Counter {
  private _count: number = 0;
  get count(): number {
    return this._count;
  }
  set count(v: number) {
    this._count = v;
  }
}
async function load(): Promise<string> {
  return "";
}
