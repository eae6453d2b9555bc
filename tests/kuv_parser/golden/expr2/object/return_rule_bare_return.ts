// @pending statements
x = { m() { return } }
