let f: <T>(x: T) => x is string;
