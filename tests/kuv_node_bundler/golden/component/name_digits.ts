// Underscores separate words; digits end and start words.
export default {
  name: 'my_button2',
  props: {
    size_2x: { type: Number, default: 2 },
    labelText2: { type: String },
  },
  methods: {
    tap2(times: number) {},
  },
};
