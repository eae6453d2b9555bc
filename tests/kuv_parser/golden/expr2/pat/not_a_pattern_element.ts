[a + b] = c
