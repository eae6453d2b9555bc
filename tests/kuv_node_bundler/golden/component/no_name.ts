const label = 'x';

export default {
  name: label,
  mounted: function () {},
  updated: () => {},
};
