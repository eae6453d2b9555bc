this.$watch('a', (n: Number, o: NSNumber) => {
});
this.$watch('b', (n: Array<string>, o: string[]) => {
});
this.$watch('c', (n: Boolean, o: String) => {
});
this.$watch('d', (n: Double, o: Float) => {
});
this.$watch('e', (n: Int, o: ns.Int) => {
});
this.$watch('f', (n: Options, o: string | null) => {
});
