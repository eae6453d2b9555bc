export default {
  name: '2d-view',
};
