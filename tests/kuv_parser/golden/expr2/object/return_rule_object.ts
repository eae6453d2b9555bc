x = { m() { return { x: 1 } } }
