// @ctor
a, ...b)
