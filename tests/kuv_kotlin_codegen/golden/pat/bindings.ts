let $x = 1;
let object = 1;
let a = 1;
(x = 1) => x;
(a, b) => a;
() => 1;
