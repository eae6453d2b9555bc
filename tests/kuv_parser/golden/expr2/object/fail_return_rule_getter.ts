// @pending statements
x = { get a() { return 1 } }
