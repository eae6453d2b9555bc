console.log("c");
var m = 1;
var c = m + 1;
var b = c + 1;
console.log("b", b);
console.log("main", b);
