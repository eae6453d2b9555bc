a.b.c;
a[b];
/ab+c/gi;
