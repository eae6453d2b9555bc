var y = 2;
var x = 1;
console.log(x, y);
