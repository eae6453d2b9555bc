// Acronyms split before their last capital: JSONValue is Json Value.
export default {
  name: 'JSONValue',
  props: {
    HTMLText: { type: String, default: '' },
    rawJSON: { type: Boolean },
  },
  methods: {
    parseJSON(text: string) {},
  },
};
