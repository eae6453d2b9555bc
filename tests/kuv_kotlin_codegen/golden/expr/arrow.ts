x => x;
(a, b) => {
  return a;
};
async (x) => {
  await x;
};
() => 1;
