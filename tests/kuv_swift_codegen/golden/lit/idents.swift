var any Equatable = 1;
var a = any Equatable;
