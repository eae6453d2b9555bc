type Empty = {};
type G<T> = { value: T };
type Odd = {
  'kebab-key': string;
  [k: string]: number;
  m({ a }: Opts, ...rest: number[]): void;
  n(a: number, b?: string): void;
};
type A = string | null;
type F = (x: number) => void;
