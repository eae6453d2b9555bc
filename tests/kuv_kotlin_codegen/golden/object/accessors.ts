x = {
  get x(): number {
    return 1;
  },
  set x(v) {
    y = v;
  },
};
