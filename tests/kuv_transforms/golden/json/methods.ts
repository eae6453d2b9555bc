class Service {
  info() {
    return { a: 1 };
  }
  async load() {
    return { a: 1 } as Result;
  }
  static make() {
    return {};
  }
}
const arrow = () => ({ a: 1 });
const expr = function () {
  return { a: 1 };
};
const obj = {
  m() {
    return { a: 1 };
  }
};
function outer() {
  const k = class {
    m() {
      return {};
    }
  };
}
