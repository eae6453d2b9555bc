// @pending types
f(c ? a : (v): T => v)
