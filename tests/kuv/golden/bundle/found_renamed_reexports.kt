val v = 1 + 2;
