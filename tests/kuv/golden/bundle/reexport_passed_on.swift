var b = 1;
log(b);
