type A = string;
type B<T> = Map<T, string>;
