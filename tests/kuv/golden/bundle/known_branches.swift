g();
var i;
console.log(i);
b();
