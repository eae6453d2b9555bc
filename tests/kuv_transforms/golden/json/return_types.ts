function bare() {
  return { a: 1 };
}
async function later() {
  return { a: 1 };
}
function typed() {
  return { a: 1 } as Options;
}
function earlier(c: boolean) {
  if (c) {
    return {};
  }
  return {};
  return y as Options;
}
function declared(): Other {
  return { a: 1 };
}
function nestedOnly(c: boolean) {
  if (c) {
    return { a: 1 };
  }
}
function generic() {
  return { a: 1 } as Box<number>;
}
function qualified() {
  return { a: 1 } as ns.Box;
}
