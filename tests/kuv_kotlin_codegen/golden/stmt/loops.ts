while (a) {
  b;
}
do {
  b;
} while (a);
