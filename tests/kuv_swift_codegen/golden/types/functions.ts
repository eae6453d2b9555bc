let a: (a: string) => void;
let b: new () => Foo;
let c: <T>(x: T, ...r: T[]) => T;
let d: ([a, b]: number[], { c }: Foo) => void;
