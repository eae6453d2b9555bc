let flags = 0;
flags |= 4;
flags &= ~1;
flags ^= 2;
flags <<= 1;
flags >>= 1;
flags >>>= 1;
flags += 1;
arr[i] &= 0xff;
o.f().x |= 1;
a[g()][h()] ^= 3;
for (let k = 0; k < 4; k |= 1) {
  o.f().y &= k;
}
function m(): void {
  const s = (o.f().x |= 1);
  list[next()] <<= 2;
}
