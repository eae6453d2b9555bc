// @es
x = { m() { return 1 } }
