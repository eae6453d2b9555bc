// @pending statements
x = { m() { return { x: 1 } } }
