// @pending statements
x = { m() { if (c) { return 1 } } }
