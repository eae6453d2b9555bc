export default {
  name: 'title-bar',
  [1 + 1]: 2,
};
