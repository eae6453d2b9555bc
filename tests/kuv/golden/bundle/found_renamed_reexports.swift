var x = 1;
var `default` = 2;
var v = x + `default`;
