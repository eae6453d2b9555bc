console.log("setup");
var v = 1;
console.log("main", v);
