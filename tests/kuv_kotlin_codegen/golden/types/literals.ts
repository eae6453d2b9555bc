type L = 1 | "a" | true | false;
type Tl = `a${B}c${D}`;
