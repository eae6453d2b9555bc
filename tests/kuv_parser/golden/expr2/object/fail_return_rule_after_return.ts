x = { m() { return 1; foo() } }
