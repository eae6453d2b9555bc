type Options = {
  name: string;
  tags: Array<string>;
  next: string | null;
  success: (r: Result) => void;
  format(v: number): string | null;
};
