// @ctor
a = 1)
