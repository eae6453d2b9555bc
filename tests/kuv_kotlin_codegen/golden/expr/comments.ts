f(/* a */ x, /* b */ y);
a + /* c */ b;
x = {
  // key
  a: 1, /* after */
  b: /* value */ 2,
};
x = [
  // first
  1,
  2,
];
a./* prop */ b;
let [a, /* b */ b] = d;
