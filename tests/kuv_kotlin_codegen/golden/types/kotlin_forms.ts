type A = number[];
type N = Nullable<string>;
type N2 = Nullable<string, number>;
type F = (a: number, b?: string) => void;
type G = <T>(x: T) => T;
type U = A | B | null;
type I = A & B;
type Tu = [a: string, b: number];
type Tu2 = [string, number?, ...boolean[]];
