export type Options = {
  name: string;
  count?: number;
  readonly id: number;
  success: (r: Result) => void;
  format(v: number): string;
};
