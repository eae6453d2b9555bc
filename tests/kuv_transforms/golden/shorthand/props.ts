const o = { a, b: 1, c };
const nested = { x: { y } };
const inCall = f({ z, w: [{ v }] });
const { p } = o;
const method = {
  m() {
    return { q };
  }
};
