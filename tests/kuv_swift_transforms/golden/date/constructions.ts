const now = new Date();
const then = new Date(2020, 1);
const stamp = Date.now();
const other = new globalThis.Date();
let d: Date = Date(now);
