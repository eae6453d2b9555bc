export default {
  name: 'title-bar',
  watch: function () {},
};
