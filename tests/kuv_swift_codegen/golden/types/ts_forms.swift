typealias A<T> = T extends String ? "s" : 1;
typealias B = keyof Foo;
typealias C = Foo["a"];
typealias D = {
    readonly [K in keyof T]?: T[K];
};
typealias E = {
    +readonly [K in Keys]-?: NSNumber;
};
typealias F = {
    -readonly [K in Keys]+?: NSNumber;
};
typealias G = {
    [K in Keys]: ;
};
typealias H<T> = T extends [(infer U)] ? U : never;
typealias I = typeof x;
typealias J = typeof a.b;
typealias K = import("m").N<String>;
typealias L = unique symbol;
typealias M = readonly [String];
