this.$watch('value', (newValue: string, oldValue: string) => {
  log(newValue, oldValue);
});
this.$watch('count', function (n: number, o) {
  log(n, o);
});
state.$watch('flag', (a, b: boolean) => {
});
