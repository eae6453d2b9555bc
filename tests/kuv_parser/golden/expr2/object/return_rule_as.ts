x = { m() { return x as T } }
