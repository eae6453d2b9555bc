if (a) {
  b;
} else {
  c;
}
if (a) b;
else c;
if (a) b;
else if (c) d;
