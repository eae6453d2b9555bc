class A { constructor(); }
