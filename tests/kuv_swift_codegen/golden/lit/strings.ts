const a = "It's \"x\"";
const b = 'single';
const c = "line\nbreak\ttab\\slash";
const d = "é😀";
const e = "\u2028\u2029\0\x01";
const f = "\uD800";
const g = "\\uD800";
