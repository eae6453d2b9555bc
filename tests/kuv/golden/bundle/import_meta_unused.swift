var v = 1;
console.log(v);
