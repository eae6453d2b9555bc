x = { get a() { return 1 } }
