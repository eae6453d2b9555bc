x = { get a(): number { return 1 } }
