async(a, ...b)
