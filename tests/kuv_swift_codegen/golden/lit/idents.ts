let AnyEquatable = 1;
let a = AnyEquatable;
