async (a, b) => a
