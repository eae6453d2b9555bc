x = 1;
x += 1;
x &= b;
x ||= y;
x ??= y;
[a, b] = c;
