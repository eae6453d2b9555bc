declare = 5; let global = 1;
