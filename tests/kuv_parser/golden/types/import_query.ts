let q: typeof import("m") | import("m").A<B>;
