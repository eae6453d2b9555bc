// @es
// @pending statements
x = { m() { return 1 } }
