// @pending types
x = { m() { return x as T } }
