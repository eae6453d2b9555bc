for (let i = a; b; c) {
}
for (i; ; ) d;
