throw a;
a;
