f(c ? a : (v): T => v)
