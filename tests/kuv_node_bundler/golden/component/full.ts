import { formatTitle } from 'TextFormat';

const DEFAULT_COUNT = 1;

export default {
  name: 'title-bar',
  emits: ['change'],
  expose: ['play', 'reset'],
  props: {
    title: { type: String, default: 'hello' },
    visible: { type: Boolean },
    size: { type: Number, required: true },
    untyped: { default: 1 },
    plain: String,
  },
  data() {
    return {
      count: 0,
      items: [] as string[],
    };
  },
  computed: {
    label(): string {
      return formatTitle(this.title);
    },
  },
  watch: {
    count: {
      handler(newValue: number, oldValue: number) {
        console.log(newValue, oldValue);
      },
    },
    title(value: string) {
      this.count = DEFAULT_COUNT;
    },
  },
  created() {
    this.count = DEFAULT_COUNT;
  },
  NVLoad(): TextView {
    return new TextView();
  },
  NVMeasure(width: number, height: number): KUVSize {
    return new KUVSize(width, height);
  },
  methods: {
    play(speed: number, loop: boolean) {
      this.count++;
    },
    async reset(): Promise<void> {
      this.count = 0;
    },
    stop() {},
  },
};
