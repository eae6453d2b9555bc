x = { m() { if (c) { return 1 } } }
