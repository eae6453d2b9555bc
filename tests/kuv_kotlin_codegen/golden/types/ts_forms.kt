typealias Ctor = new (a: Number) => Foo;
typealias Ab = abstract new () => Foo;
typealias Cd<T> = T extends String ? "s" : T extends MutableList<(infer U)> ? U : never;
typealias Ko = keyof T;
typealias Ro = readonly MutableList<String>;
typealias Ix = T["a"];
typealias Mp = {
    readonly [P in keyof T]?: T[P];
};
typealias Mp2 = {
    -readonly [P in K]-?: T[P];
};
typealias Mp3 = {
    +readonly [P in K]+?: T[P];
};
typealias Q = typeof x.y.z;
typealias Im = import("./m").A.B<T>;
typealias Qn = a.b.C<D, E>;
typealias Th = this;
