this.$watch('outer', (v: string) => {
  this.$watch('inner', (w: number) => {
  });
});
