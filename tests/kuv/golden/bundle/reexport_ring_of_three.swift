var z = 3;
var y = 2;
var x = 1;
console.log(x, y, z);
