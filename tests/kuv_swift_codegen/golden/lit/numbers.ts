const a = 1;
const b = 1_000;
const c = 0x10;
const d = 1e21;
const e = .5;
const f = 10n;
const g = 1_000n;
