type M = { -readonly [K in T as N]+?: V };
