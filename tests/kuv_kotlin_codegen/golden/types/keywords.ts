type K = [any, unknown, number, object, boolean, bigint, string, symbol, void, undefined, null, never];
