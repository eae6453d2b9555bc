this.$watch('a', (a: string, b: string, c: string) => {
});
this.$watch('b', () => {
});
this.$watch('c', (a: string) => a);
this.$watch('d', handler);
this.$watch('e');
this.$watch('f', (a: string) => {
}, options);
$watch('g', (a: string) => {
});
this.$watch('h', ({ a }: Options, ...rest: string[]) => {
});
