var now = Date.init();
var then = Date.init(2020, 1);
var stamp = Date.now();
var other = globalThis.Date();
var d: Date = Date(now);
