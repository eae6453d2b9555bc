outer: for (let i = 0; i < n; i++) {
  for (let j = 0; j < n; j++) {
    if (j > i) continue outer;
    if (j == i) break outer;
  }
}
again: for (; i < n; i++) {
  continue again;
}
