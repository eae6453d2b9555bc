for (let i = 0; i < n; i++) {
  for (let j = 0; j < i; j++) {
    f(i, j);
  }
}
function inFunction() {
  const run = () => {
    for (let k = 0; k < 2; k++) g(k);
  };
}
class Looper {
  loop() {
    for (let k = 0; k < 2; k++) g(k);
  }
}
