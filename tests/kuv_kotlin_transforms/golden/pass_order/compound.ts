let flags = 0;
flags |= 4;
arr[i] &= 0xff;
o.f().x |= 1;
a[next()] ^= 2;
flags += 1;
