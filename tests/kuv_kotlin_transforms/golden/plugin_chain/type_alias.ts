export type Point = {
  x: number;
  names: Array<string>;
  label?: string | null;
  onMove: (dx: number) => void;
  area(scale: number): number;
};
type Id = string;
function origin(): Point {
  return { x: 0, names: [], label: null, onMove: (dx: number) => {}, area: (s: number) => 0 } as Point;
}
