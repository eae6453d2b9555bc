val k = 1;
