(c ? a : b)
