// Letters outside ASCII take the full case mapping (a final capital sigma
// lower-cases to the final form); scripts without case keep their letters.
export default {
  name: 'ΟΔΟΣ-map',
  props: {
    中文标题: { type: String, default: '路' },
    straßeName: { type: String },
  },
  watch: {
    中文标题(value: string) {
      console.log(value);
    },
  },
};
