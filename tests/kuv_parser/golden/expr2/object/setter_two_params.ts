{ set a(x, y) {} }
