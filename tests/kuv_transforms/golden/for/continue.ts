for (let i = 0; i < n; i++) {
  if (skip(i)) continue;
  f(i);
}
for (let i = 0; i < n; i++) {
  switch (i) {
    case 1:
      continue;
    default:
      f(i);
  }
}
for (let i = 0; i < n; i++) {
  while (more()) {
    if (done()) continue;
  }
  for (const x of xs) {
    continue;
  }
  g(() => {
    for (;;) {
      continue;
    }
  });
}
