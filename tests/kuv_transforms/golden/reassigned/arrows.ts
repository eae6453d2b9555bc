function outer(x: number) {
  const g = () => {
    x = 1;
  };
}
const expressionBody = (x: number) => x = 1;
const blockBody = (x: number) => {
  x = 1;
};
const method = {
  m(x: number) {
    x++;
  }
};
