console.log("loaded");
var v = 1;
