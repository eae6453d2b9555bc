{ get a(x) {} }
