x = { m() { return } }
