var z = 3;
var x = 1;
var y = 2;
var v = x + y + z;
