// @pending statements
x = { m() { return 1; foo() } }
