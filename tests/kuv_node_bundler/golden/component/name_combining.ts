// The name's first letter is an e followed by a combining acute accent:
// one grapheme, upper-cased as a whole.
export default {
  name: 'écran-tactile',
  props: {
    'état': { type: String, default: 'prêt' },
  },
};
