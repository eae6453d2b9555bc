let [a, , b] = c;
let {} = c;
let { a } = c;
let { a, b = 1, c: d } = e;
let [a, ...b] = c;
[a, b] = c;
({ a, b } = c);
