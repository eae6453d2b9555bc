// <slot name="footer"></slot>
export default {
  name: 'card-list',
  methods: {
    scrollTo(index: number) {},
  },
};
