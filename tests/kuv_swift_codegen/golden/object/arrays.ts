const a = [1, 2, 3];
const b = [1];
const c = [];
const d = [1, , 3];
const e = [1, ,];
const f = [...a, b];
const g = [[1], [2]];
