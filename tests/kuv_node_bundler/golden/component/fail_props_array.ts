export default {
  name: 'title-bar',
  props: ['title'],
};
