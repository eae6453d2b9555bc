(c ? a : (v): T => v)
