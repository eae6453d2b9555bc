export default {
  name: 'my.button',
};
