var a = 1;
var b = 1_000;
var c = 0x10;
var d = 1e21;
var e = .5;
var f = 10n;
var g = 1_000n;
