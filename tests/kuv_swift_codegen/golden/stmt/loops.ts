while (a) b();
while (a) {
  b();
}
do {
  a();
} while (b);
do {} while (b);
do a(); while (b)
