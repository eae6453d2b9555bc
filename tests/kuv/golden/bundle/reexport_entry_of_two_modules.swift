var x = 1;
var shared = 2;
var y = 3;
